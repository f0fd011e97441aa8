/*
 * Reads Qt translation sources into messages and writes them out as constexpr C++ tables. ReadTs
 * has a Reader pull the finished messages out of the XML, then sorts them by context and source,
 * drops repeats and refuses contradictions. WriteCpp takes the resulting catalogs and prints one
 * array per catalog that has messages, an array of the catalogs, and the function that returns it.
 * Text passes through as UTF-8 and becomes a string literal only in Literal.
 */
#include "tools/tsgen/tsgen.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>
#include <tuple>

namespace tsgen {
namespace {

// A pull parser with one method per kind of element. Each starts with xml_ on its element's start
// tag and leaves it on the matching end tag, so the caller's loop goes on with the next sibling.
// An error raised anywhere stays in xml_ and ends the loops of all the callers; only Read has to
// report it.
class Reader {
public:
    explicit Reader(std::string_view xml)
        : bytes_(QByteArray(xml.data(), qsizetype(xml.size()))), xml_(bytes_) {}

    bool Read(std::vector<Message>& out, std::string& error) {
        if (!xml_.readNextStartElement() || xml_.name() != u"TS") {
            // Malformed or empty input has already set an error, which is kept because it says
            // more than this one.
            if (!xml_.hasError()) xml_.raiseError(QStringLiteral("not a translation source (TS)"));
        } else {
            while (xml_.readNextStartElement()) {
                if (xml_.name() == u"context")
                    ReadContext(out);
                else
                    xml_.skipCurrentElement();
            }
        }
        if (xml_.hasError()) {
            error = "line " + std::to_string(xml_.lineNumber()) + ": " +
                    xml_.errorString().toStdString();
            return false;
        }
        return true;
    }

private:
    void ReadContext(std::vector<Message>& out) {
        // Messages from here on belong to this context; those before it came from earlier ones.
        const std::size_t first = out.size();
        std::string name;
        while (xml_.readNextStartElement()) {
            if (xml_.name() == u"name")
                name = Text();
            else if (xml_.name() == u"message")
                ReadMessage(out);
            else
                xml_.skipCurrentElement();
        }
        // The name may come after the messages; it belongs to all of them.
        for (std::size_t k = first; k < out.size(); ++k) out[k].context = name;
    }

    void ReadMessage(std::vector<Message>& out) {
        // Attributes are those of the current start tag, so they must be read before the loop
        // moves on.
        const bool numerus = xml_.attributes().value(QLatin1String("numerus")) == u"yes";
        std::string source, comment, translation;
        bool finished = false;
        while (xml_.readNextStartElement()) {
            if (xml_.name() == u"source") {
                source = Text();
            } else if (xml_.name() == u"comment") {
                comment = Text();
            } else if (xml_.name() == u"translation") {
                const auto type = xml_.attributes().value(QLatin1String("type"));
                // A translation without a type is a finished one. The other known types are read
                // through like it, so that xml_ reaches the end tag, and are dropped below.
                finished = type.isEmpty();
                if (!finished && type != u"unfinished" && type != u"vanished" &&
                    type != u"obsolete")
                    xml_.raiseError(QStringLiteral("unknown translation type ") + type.toString());
                translation = numerus ? Forms() : Form();
            } else {
                xml_.skipCurrentElement();
            }
        }
        // A message with a comment is left out, as context and source alone form the key and could
        // not tell it from the same text without one. The context is filled in by ReadContext.
        if (finished && comment.empty() && !translation.empty() && !xml_.hasError())
            out.push_back({{}, source, translation});
    }

    // The first <numerusform> of a plural message's translation.
    std::string Forms() { return FirstChild(u"numerusform", &Reader::Form); }

    // A translation or plural form: its text, or its first <lengthvariant>.
    std::string Form() {
        if (xml_.attributes().value(QLatin1String("variants")) != u"yes") return Text();
        return FirstChild(u"lengthvariant", &Reader::Text);
    }

    // Of the current element's children, the first called `name`, read by
    // `read`; all are read to their end, the others skipped.
    template <class Read>
    std::string FirstChild(QStringView name, Read read) {
        std::string first;
        // Kept apart from first, which may rightly be empty: an empty first form is not replaced
        // by the second.
        bool seen = false;
        while (xml_.readNextStartElement()) {
            if (xml_.name() == name) {
                std::string child = (this->*read)();
                if (!seen) first = std::move(child);
                seen = true;
            } else {
                xml_.skipCurrentElement();
            }
        }
        return first;
    }

    // The current element's text, in UTF-8. Characters XML cannot carry are
    // written by lupdate as <byte value="x1b"/> (hex) or <byte value="27"/>.
    std::string Text() {
        QString text;
        // atEnd also turns true on an error, so input that is cut short ends the loop.
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::Characters) {
                // Appended, since one text may arrive in several pieces, for instance on both
                // sides of a <byte>.
                text += xml_.text();
            } else if (token == QXmlStreamReader::EndElement) {
                break;
            } else if (token == QXmlStreamReader::StartElement) {
                if (xml_.name() != u"byte") {
                    xml_.raiseError(QStringLiteral("unexpected <") + xml_.name().toString() +
                                    QStringLiteral("> in a text"));
                    break;
                }
                const auto value = xml_.attributes().value(QLatin1String("value"));
                bool ok = false;  // and no NUL, which would end the table's C string
                // Both "x1b" and "27" give 27; toUInt clears ok when the rest is not a number.
                const uint code =
                    value.startsWith(u'x') ? value.mid(1).toUInt(&ok, 16) : value.toUInt(&ok, 10);
                if (!ok || code == 0 || code > 0x10FFFF) {
                    xml_.raiseError(QStringLiteral("bad <byte value=\"") + value.toString() +
                                    QStringLiteral("\">"));
                    break;
                }
                const char32_t c = code;
                text += QString::fromUcs4(&c, 1);
                // Moves past </byte>, which would otherwise be taken for the end of the text
                // itself.
                xml_.skipCurrentElement();
            }
        }
        return text.toStdString();
    }

    // xml_ is built from bytes_, and members are initialised in the order declared, so bytes_ has
    // to come first.
    QByteArray bytes_;
    QXmlStreamReader xml_;
};

// A C++ string literal of UTF-8 bytes. Bytes outside printable ASCII are
// octal escapes, which take at most three digits (a hex escape would swallow
// a digit that follows) and which no -fexec-charset converts.
std::string Literal(const std::string& s) {
    std::string out = "\"";
    for (const char ch : s) {
        // Where char is signed, a byte such as 0xC3 would be negative, failing the range test and
        // printing as a long octal number.
        const auto c = static_cast<unsigned char>(ch);
        // The question mark is escaped so that two in a row cannot start a trigraph.
        if (c == '"' || c == '\\' || c == '?') {
            out += '\\';
            out += ch;
        } else if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            // Room for the backslash, three digits and the NUL; the largest byte, 0xFF, gives
            // \377.
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\%03o", c);
            out += esc;
        }
    }
    return out + "\"";
}

}  // namespace

bool ReadTs(std::string_view xml, std::vector<Message>& out, std::string& error) {
    // Filled apart from out, which changes only on success.
    std::vector<Message> read;
    if (!Reader(xml).Read(read, error)) return false;
    const auto key = [](const Message& m) { return std::tie(m.context, m.source); };
    // Puts equal keys side by side, so that comparing neighbours below finds each repeat, and
    // makes the order of the table independent of the file's.
    std::stable_sort(read.begin(), read.end(),
                     [&](const Message& a, const Message& b) { return key(a) < key(b); });
    // The same text twice is kept once if its translations agree; else the
    // file is at fault, as no lookup could tell which one is meant.
    for (std::size_t k = 1; k < read.size(); ++k) {
        if (key(read[k - 1]) == key(read[k]) && read[k - 1].translation != read[k].translation) {
            error = "two translations of \"" + read[k].source + "\" in context \"" +
                    read[k].context + "\"";
            return false;
        }
    }
    read.erase(std::unique(read.begin(), read.end(),
                           [&](const Message& a, const Message& b) { return key(a) == key(b); }),
               read.end());
    out = std::move(read);
    return true;
}

std::string WriteCpp(const std::vector<Catalog>& catalogs, const std::string& function) {
    std::string out =
        "// Made by quillora-tsgen from the translation sources; not to be edited.\n"
        "#include <span>\n\n#include \"cli/l10n/l10n.h\"\n\nnamespace {\n";
    for (std::size_t k = 0; k < catalogs.size(); ++k) {
        // C++ has no arrays of length zero, so an empty catalog gets no table and is listed with
        // {} below. The others keep their index in the name: with the second of three empty,
        // kMessages0 and kMessages2 are written.
        if (catalogs[k].messages.empty()) continue;
        out += "\nconstexpr qodds::Message kMessages" + std::to_string(k) + "[] = {\n";
        for (const Message& m : catalogs[k].messages)
            out += "    {" + Literal(m.context) + ", " + Literal(m.source) + ", " +
                   Literal(m.translation) + "},\n";
        out += "};\n";
    }
    if (!catalogs.empty()) {
        out += "\nconstexpr qodds::Catalog kCatalogs[] = {\n";
        for (std::size_t k = 0; k < catalogs.size(); ++k)
            out += "    {" + Literal(catalogs[k].language) + ", " +
                   (catalogs[k].messages.empty() ? std::string("{}")
                                                 : "kMessages" + std::to_string(k)) +
                   "},\n";
        out += "};\n";
    }
    // Only the function is visible outside the generated file. Its name goes in as given, so it
    // must be a valid identifier, and a different one for each generated file linked into the same
    // program. Without catalogs there is no kCatalogs, and it returns an empty span.
    out += "\n}  // namespace\n\nnamespace qodds {\n\nstd::span<const Catalog> " + function +
           "();\nstd::span<const Catalog> " + function + "() { return " +
           (catalogs.empty() ? "{}" : "kCatalogs") + "; }\n\n}  // namespace qodds\n";
    return out;
}

}  // namespace tsgen
