// The translation tables quillora-tsgen makes from translation sources, as
// the tool's build makes its own, and the choice of a language from the
// environment.
#include "cli/l10n/l10n.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "tools/tsgen/tsgen.h"

namespace qodds {
// Made from l10n/fixture_ja.ts and l10n/fixture_xx.ts (CMakeLists.txt).
std::span<const Catalog> FixtureCatalogs();
}  // namespace qodds

namespace {

using qodds::Catalog;

TEST(TranslationTables, HoldTheFinishedTranslationsAsLreleaseWithoutUnfinished) {
    ASSERT_EQ(qodds::FixtureCatalogs().size(), 2u);
    const Catalog& ja = qodds::FixtureCatalogs()[0];
    EXPECT_STREQ(ja.language, "ja");
    struct Case {
        const char* context;
        const char* source;
        const char* translation;  // nullptr: the English stays
    };
    const Case cases[] = {
        {"L10n", "finished", "済み"},
        // Not yet the translator's word.
        {"L10n", "unfinished", nullptr},
        {"L10n", "unfinished and empty", nullptr},
        {"L10n", "vanished", nullptr},
        {"L10n", "obsolete", nullptr},
        {"L10n", "finished but empty", nullptr},
        {"L10n", "no translation element", nullptr},
        // Qt's lookup without a count gives a plural's first form.
        {"L10n", "%n races", "%n レース"},
        {"L10n", "%n plural, unfinished", nullptr},
        {"L10n", "escape\x1b[1m bold\x1b[0m", "エスケープ\x1b[1m 太字\x1b[0m"},
        // Only a lookup with the comment could mean it.
        {"L10n", "ambiguous", nullptr},
        {"L10n", "long or short", "長い訳"},
        {"L10n", "entities <&> 'single' \"double\"", "実体 <&> '一重' \"二重\""},
        {"L10n", "backslash \\ and ?\?= and ?", "逆斜線 \\ と ?\?= と ?"},
        {"L10n", "win (単勝)", "単勝1 枠連7"},
        {"L10n", "tab\tand\nline", "タブ\tと\n改行"},
        {"L10n", "twice", "二度"},
        {"L10n", "with notes", "注つき"},
        {"L10n", "with a note", nullptr},
        {"Other", "finished", "他の済み"},
        {"Order", "zebra", "シマウマ"},
        {"Order", "Zebra", "大シマウマ"},
        {"Order", "éclair", "エクレア"},
        {"Order", "apple", "りんご"},
        {"Order", "Apple", "大りんご"},
        {"Order", "apple pie", "アップルパイ"},
        {"Order", "_under", "下線"},
        {"Order", "finished", nullptr},
        {"Order", "appl", nullptr},
        {"Order", "", nullptr},
        {"Nowhere", "finished", nullptr},
        {"", "finished", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(qodds::Find(ja, c.context, c.source), c.translation)
            << c.context << " / " << c.source;
    // The lookup halves a sorted table: sorted it must be, in strcmp's order.
    for (std::size_t k = 1; k < ja.messages.size(); ++k) {
        const auto& a = ja.messages[k - 1];
        const auto& b = ja.messages[k];
        const int c = std::strcmp(a.context, b.context);
        EXPECT_TRUE(c < 0 || (c == 0 && std::strcmp(a.source, b.source) < 0))
            << a.source << " before " << b.source;
    }
}

TEST(TranslationTables, ALanguageOfUnfinishedTranslationsTranslatesNothing) {
    const Catalog& xx = qodds::FixtureCatalogs()[1];
    EXPECT_STREQ(xx.language, "xx");
    EXPECT_TRUE(xx.messages.empty());
    EXPECT_EQ(qodds::Find(xx, "L10n", "finished"), nullptr);
}

TEST(TranslationTables, AFaultySourceIsRefusedWithItsLine) {
    struct Case {
        const char* xml;
        const char* error;
    };
    const Case cases[] = {
        {"<TS><context><name>L10n</name>\n<message><source>a</source>\n</context></TS>",
         "line 3: "},
        {"<?xml version=\"1.0\"?>\n<html><body/></html>", "line 2: not a translation source"},
        {"", "line 1: "},
        {"<TS><context><name>L10n</name><message><source>a</source>"
         "<translation type=\"done\">b</translation></message></context></TS>",
         "unknown translation type done"},
        {"<TS><context><name>L10n</name><message><source>a<byte value=\"0\"/></source>"
         "<translation>b</translation></message></context></TS>",
         "bad <byte value=\"0\">"},
        {"<TS><context><name>L10n</name><message><source>a<byte value=\"xzz\"/></source>"
         "<translation>b</translation></message></context></TS>",
         "bad <byte value=\"xzz\">"},
        {"<TS><context><name>L10n</name><message><source>a <b>bold</b></source>"
         "<translation>b</translation></message></context></TS>",
         "unexpected <b> in a text"},
        {"<TS><context><name>L10n</name>"
         "<message><source>a</source><translation>b</translation></message>"
         "<message><source>a</source><translation>c</translation></message>"
         "</context></TS>",
         "two translations of \"a\" in context \"L10n\""},
    };
    for (const Case& c : cases) {
        std::vector<tsgen::Message> messages;
        std::string error;
        EXPECT_FALSE(tsgen::ReadTs(c.xml, messages, error)) << c.xml;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.xml << "\nsays: " << error;
    }
    // The same text twice in two contexts is two texts.
    std::vector<tsgen::Message> messages;
    std::string error;
    EXPECT_TRUE(
        tsgen::ReadTs("<TS><context><name>A</name><message><source>a</source>"
                      "<translation>b</translation></message></context>"
                      "<context><name>B</name><message><source>a</source>"
                      "<translation>c</translation></message></context></TS>",
                      messages, error))
        << error;
    EXPECT_EQ(messages.size(), 2u);
}

// The environment a case gives ChooseCatalog; unset names are absent.
const std::map<std::string, std::string>* environment = nullptr;

const char* FromCase(const char* name) {
    const auto it = environment->find(name);
    return it == environment->end() ? nullptr : it->second.c_str();
}

TEST(LanguageChoice, FollowsLanguageThenLcAllThenLcMessagesThenLang) {
    const Catalog catalogs[] = {{"de", {}}, {"ja", {}}, {"pt_BR", {}}};
    struct Case {
        std::map<std::string, std::string> env;
        const char* chosen;  // nullptr: English
    };
    const Case cases[] = {
        {{}, nullptr},
        {{{"LANG", "ja_JP.UTF-8"}}, "ja"},
        {{{"LANG", "ja"}}, "ja"},
        {{{"LANG", "JA_jp.utf8"}}, "ja"},
        {{{"LANG", "ja-JP"}}, "ja"},
        {{{"LANG", "ja_JP.UTF-8@mod"}}, "ja"},
        {{{"LANG", "ja@latin"}}, "ja"},
        {{{"LANG", "ja_Jpan_JP"}}, "ja"},
        {{{"LANG", "ja_US"}}, "ja"},
        {{{"LANG", "japanese"}}, nullptr},
        {{{"LANG", "jam"}}, nullptr},
        {{{"LANG", "und_JP"}}, nullptr},
        {{{"LANG", "_JP"}}, nullptr},
        {{{"LANG", "pt_BR.UTF-8"}}, "pt_BR"},
        {{{"LANG", "pt_PT.UTF-8"}}, nullptr},
        {{{"LANG", "de_AT.UTF-8"}}, "de"},
        {{{"LANG", "fr_FR.UTF-8"}}, nullptr},
        {{{"LANG", "C"}}, nullptr},
        {{{"LANG", "POSIX"}}, nullptr},
        {{{"LANG", "C.UTF-8"}}, nullptr},
        {{{"LANG", ""}}, nullptr},
        // LC_ALL, then LC_MESSAGES, then LANG; an empty one is unset.
        {{{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, nullptr},
        {{{"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "C"}}, "ja"},
        {{{"LC_ALL", "de_DE"}, {"LC_MESSAGES", "ja_JP"}, {"LANG", "ja_JP"}}, "de"},
        {{{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}}, "ja"},
        {{{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "C"}}, "ja"},
        {{{"LC_MESSAGES", "C"}, {"LANG", "ja_JP.UTF-8"}}, nullptr},
        {{{"LC_MESSAGES", "ja_JP.UTF-8"}}, "ja"},
        {{{"LC_CTYPE", "ja_JP.UTF-8"}, {"LC_NUMERIC", "ja_JP.UTF-8"}}, nullptr},
        // LANGUAGE in its order, over the locale's language.
        {{{"LANGUAGE", "de:ja"}, {"LANG", "ja_JP.UTF-8"}}, "de"},
        {{{"LANGUAGE", "fr:ja:de"}, {"LANG", "de_DE.UTF-8"}}, "ja"},
        {{{"LANGUAGE", "en:ja"}, {"LANG", "en_US.UTF-8"}}, "ja"},
        {{{"LANGUAGE", "pt-br:de"}, {"LANG", "ja_JP.UTF-8"}}, "pt_BR"},
        {{{"LANGUAGE", "ja_JP.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "ja"},
        {{{"LANGUAGE", "fr"}, {"LANG", "ja_JP.UTF-8"}}, nullptr},
        {{{"LANGUAGE", "en"}, {"LANG", "ja_JP.UTF-8"}}, nullptr},
        {{{"LANGUAGE", ":"}, {"LANG", "ja_JP.UTF-8"}}, "ja"},
        {{{"LANGUAGE", "::de:"}, {"LANG", "ja_JP.UTF-8"}}, "de"},
        {{{"LANGUAGE", ""}, {"LANG", "ja_JP.UTF-8"}}, "ja"},
        // A C in it, or a C locale, means English.
        {{{"LANGUAGE", "C:ja"}, {"LANG", "de_DE.UTF-8"}}, nullptr},
        {{{"LANGUAGE", "fr:POSIX:ja"}, {"LANG", "de_DE.UTF-8"}}, nullptr},
        {{{"LANGUAGE", "ja"}}, nullptr},
        {{{"LANGUAGE", "ja"}, {"LANG", "C"}}, nullptr},
        {{{"LANGUAGE", "ja"}, {"LANG", "C.UTF-8"}}, nullptr},
        {{{"LANGUAGE", "ja"}, {"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, nullptr},
        {{{"LANGUAGE", "ja"}, {"LC_MESSAGES", "POSIX"}, {"LANG", "de_DE.UTF-8"}}, nullptr},
        {{{"LANGUAGE", "ja"}, {"LC_ALL", "de_DE.UTF-8"}, {"LANG", "C"}}, "ja"},
    };
    for (const Case& c : cases) {
        environment = &c.env;
        const Catalog* chosen = qodds::ChooseCatalog(catalogs, FromCase);
        std::string env;
        for (const auto& [k, v] : c.env) env += k + "=" + v + " ";
        EXPECT_STREQ(chosen ? chosen->language : nullptr, c.chosen) << env;
    }
    environment = nullptr;
    // With no translation at all, every locale is English.
    const std::map<std::string, std::string> ja{{"LANG", "ja_JP.UTF-8"}};
    environment = &ja;
    EXPECT_EQ(qodds::ChooseCatalog({}, FromCase), nullptr);
    environment = nullptr;
}

}  // namespace
