// --help: every command's usage, options and examples, wrapped for 80
// columns, made from the option table.
#include "cli/flags/help.h"

#include <algorithm>

#include "cli/flags/table.h"
#include "cli/l10n/l10n.h"

namespace qodds {

// Works in two passes: the text is cut into tokens between which a line may break, then the tokens
// are laid into lines. start is the column the caller has already reached, as after an option's
// label. The result ends with a newline, even for an empty text.
std::string Wrap(const std::string& text, std::size_t indent, std::size_t start,
                 std::size_t width) {
    std::vector<std::string> tokens;  // words, single wide characters, blanks
    bool lastWide = false;
    for (std::size_t k = 0; k < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        // The length of a UTF-8 character, read from its first byte: 0xE6 gives 3.
        const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        const std::string ch = text.substr(k, len);
        k += len;
        const bool wide = Columns(ch) == 2;
        // No line begins with a closing mark, none ends with an opening one.
        const bool closing = ch == ")" || ch == "、" || ch == "。" || ch == "」" || ch == ",";
        const bool afterOpening =
            !tokens.empty() && (tokens.back().back() == '(' || tokens.back().ends_with("「"));
        // Gluing a mark to its neighbour makes one token of them, and the second pass does not
        // break inside a token.
        if (!tokens.empty() && tokens.back() != " " && ch != " " && (closing || afterOpening))
            tokens.back() += ch;
        else if (ch == " " || wide || tokens.empty() || tokens.back() == " " || lastWide)
            tokens.push_back(ch);
        else
            tokens.back() += ch;
        // Lets a narrow character after a wide one begin a new token, so a line may break between
        // Japanese text and a number.
        lastWide = wide;
    }
    std::string out;
    std::string line;
    std::size_t col = start;
    bool blank = false;
    for (const std::string& t : tokens) {
        if (t == " ") {
            blank = true;
            continue;
        }
        const std::size_t w = Columns(t);
        bool space = blank && !line.empty();
        // The last column may be filled: at column 75 of 80 a blank and a word of 4 fit, a word of
        // 5 moves down. A token wider than the line is never split; it stands on a line by itself
        // and runs over.
        if (!line.empty() && col + (space ? 1 : 0) + w > width) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
            col = indent;
            space = false;
        }
        if (space) {
            line += ' ';
            ++col;
        }
        line += t;
        col += w;
        blank = false;
    }
    return out + line + "\n";
}

namespace {

std::string OptionLabel(const OptionSpec& o) {
    // The four blanks take the place of "-x, ", so that the long names line up.
    std::string s = o.shortName ? std::string("-") + o.shortName + ", " : std::string("    ");
    s += std::string("--") + o.name;
    if (o.value == Value::Required) s += std::string("=") + o.valueName;
    if (o.value == Value::Optional) s += std::string("[=") + o.valueName + "]";
    return s;
}

std::string OptionsHelp(Command command) {
    std::size_t labelWidth = 0;
    for (const OptionSpec& o : Options())
        if (o.commands & Bit(command)) labelWidth = std::max(labelWidth, OptionLabel(o).size());
    // Two blanks before the widest label and two after it, but 28 at most, so that one long label
    // does not squeeze every help text: 18 gives column 22, while 30 gives 28 rather than 34.
    const std::size_t column = std::min<std::size_t>(2 + labelWidth + 2, 28);
    std::string s;
    for (const OptionSpec& o : Options()) {
        if (!(o.commands & Bit(command))) continue;
        std::string label = "  " + OptionLabel(o);
        // Here label includes its two leading blanks. With the column at 28, a label of 26 still
        // shares its line with the help; one of 27 stands alone and the help begins below.
        if (label.size() + 2 > column) {
            s += label + "\n" + std::string(column, ' ');
        } else {
            s += label + std::string(column - label.size(), ' ');
        }
        s += Wrap(L10n::tr(o.help), column, column);
    }
    return s;
}

}  // namespace

// Texts from the tables are translated here, at the time of printing; command names, operands and
// examples go out as they are.
std::string CommandHelp(const CommandSpec& c) {
    std::string s = Arg(L10n::tr("Usage: %1"),
                        {std::string("quillora-odds ") + c.name + " [OPTIONS] " + c.operands}) +
                    "\n" + Wrap(L10n::tr(c.summary), 0, 0) + "\n" + L10n::tr("Options:") + "\n" +
                    OptionsHelp(c.command) + "\n" + Wrap(L10n::tr(c.operandHelp), 0, 0) + "\n" +
                    (c.examples.size() == 1 ? L10n::tr("Example:") : L10n::tr("Examples:")) + "\n";
    for (const char* e : c.examples) s += std::string("  ") + e + "\n";
    return s;
}

std::string GeneralHelp() {
    std::string s = Arg(L10n::tr("Usage: %1"), {"quillora-odds COMMAND [OPTIONS] FILE..."}) + "\n" +
                    Wrap(L10n::tr("Races of odds data files, read with the viewer's rules. A FILE "
                                  "may be an archive (zip, lzh, tar, gzip, ...); - reads standard "
                                  "input."),
                         0, 0) +
                    "\n" + L10n::tr("Commands:") + "\n";
    for (const CommandSpec& c : Commands()) {
        const std::string name = std::string("  ") + c.name;
        // "  show" is 6 long and gets 4 blanks. The subtraction is unsigned, so a name must not
        // exceed eight characters.
        s += name + std::string(10 - name.size(), ' ') + Wrap(L10n::tr(c.summary), 10, 10);
    }
    s += "\n" +
         Wrap(L10n::tr("'quillora-odds help COMMAND' or 'quillora-odds COMMAND --help' shows a "
                       "command's options; 'quillora-odds --version' the version."),
              0, 0) +
         L10n::tr("Example:") + "\n  quillora-odds show --race 0 samples/tokyo-20261107.odds\n";
    return s;
}

}  // namespace qodds
