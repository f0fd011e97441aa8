// Which fonts stand in for the program's faces on a system without IPA fonts.
// Fontconfig reads its configuration once per process, so each case runs the
// real dialogs in a child process of this binary under a configuration of its
// own that hides fonts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

#include "res/quillora_res.h"
#include "tests/ui/dialog_driver.h"
#include "ui/AboutDlg.h"
#include "ui/QuilloraDlg.h"
#include "winplat/qt/start.h"

namespace {

// Starts this same binary again as a child with kReportFlag and checks the font families and
// window sizes the child prints. main sends a flagged start to Report and any other start to the
// tests. RunChild writes the configuration when a case hides families, passes it on in the child's
// environment and turns the output into a map, which the single test body compares with the case.
// The keys written in Report must match those read in the test, as a missing key reads as an empty
// string.
constexpr char kReportFlag[] = "--report-fonts";

// Only these Latin advances are compared, so a Japanese font whose kana are twice as wide as its
// letters still counts as fixed.
bool fixedPitch(const QFont& font) {
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(QLatin1Char('M'));
    for (QChar c : QStringLiteral("il0 .W"))
        if (fm.horizontalAdvance(c) != w) return false;
    return true;
}

// The first font of fontconfig's own ranking for the pattern that has
// Japanese and fixed Latin advances, as fc-match lists them.
QString firstFixedJapanese(const QString& pattern) {
    QProcess fc;
    fc.start(QStringLiteral("fc-match"), {QStringLiteral("-a"), QStringLiteral("-f"),
                                          QStringLiteral("%{family[0]}\t%{lang}\n"), pattern});
    // An fc-match that cannot start or runs over 30 seconds gives an empty name; a case that
    // relies on the name then fails at its emptiness check.
    if (!fc.waitForFinished(30000)) return {};
    for (const QString& line : QString::fromUtf8(fc.readAllStandardOutput()).split('\n')) {
        const QStringList parts = line.split('\t');
        // A line such as "X", tab, "en|ja" gives two parts and is kept. Splitting the languages
        // matches ja as a whole entry, and the empty piece after the last newline has one part and
        // is dropped.
        if (parts.size() != 2 || !parts[1].split('|').contains(QStringLiteral("ja"))) continue;
        QFont f(parts[0]);
        f.setPixelSize(12);
        if (fixedPitch(f)) return parts[0];
    }
    return {};
}

// The child's side: opens the main window and the about box and says what
// they use, one "key value" line each.
int Report(const char* program) {
    winplat::RegisterResources(&quillora::ProgramResources());
    const winplat::Toolkit toolkit({program, winplat::Screen::Offscreen, true});
    QTextStream out(stdout);
    CQuilloraDlg main;
    // Exit code 3 means a dialog did not open; RunChild expects 0 and shows the child's error
    // output otherwise.
    if (!main.Create(IDD_MAIN)) return 3;
    QApplication::processEvents();
    QWidget* w = testdrive::Widget(main);
    out << "main-font " << w->font().family() << '\n';
    out << "main-fixed " << (fixedPitch(w->font()) ? "yes" : "no") << '\n';
    out << "main-size " << w->width() << 'x' << w->height() << '\n';
    out << "cell-font " << winplat::qtFont(main.m_fontCell).family() << '\n';
    CAboutDlg about;
    if (!about.Create(IDD_ABOUTBOX, &main)) return 3;
    out << "about-font " << testdrive::Widget(about)->font().family() << '\n';
    out << "about-size " << testdrive::Widget(about)->width() << 'x'
        << testdrive::Widget(about)->height() << '\n';
    // Asked in the child, so that fc-match inherits FONTCONFIG_FILE and ranks the fonts under the
    // same rejections as the dialogs.
    out << "fc-fixed-ja " << firstFixedJapanese(QStringLiteral("monospace:lang=ja")) << '\n';
    return 0;
}

struct HiddenCase {
    const char* name;
    QStringList hidden;  // families the configuration rejects
    QString mainFont;    // empty: fontconfig's first fixed-pitch Japanese font
    // Empty: the family is only checked not to be a hidden one.
    QString aboutFont;
};

// gtest finds this by argument-dependent lookup; without it a failure would print the struct's
// bytes.
void PrintTo(const HiddenCase& c, std::ostream* os) { *os << c.name; }

QString ConfigHiding(const QStringList& families) {
    // The system configuration is included first, so fonts outside the list stay available. The
    // families go in unescaped and must hold no XML special characters.
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        "<fontconfig>\n  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
        "  <selectfont><rejectfont>\n");
    for (const QString& f : families)
        xml += QStringLiteral(
                   "    <pattern><patelt name=\"family\"><string>%1</string></patelt>"
                   "</pattern>\n")
                   .arg(f);
    xml += QStringLiteral("  </rejectfont></selectfont>\n</fontconfig>\n");
    return xml;
}

class FontStandIn : public ::testing::TestWithParam<HiddenCase> {
protected:
    // ASSERT macros cannot be used in a function that returns a value, so after a failure this
    // goes on and may return a short or empty map; the caller has to check for a key first.
    QMap<QString, QString> RunChild(const QStringList& hidden) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!hidden.isEmpty()) {
            const QString conf = dir.filePath(QStringLiteral("fonts.conf"));
            QFile f(conf);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(ConfigHiding(hidden).toUtf8());
            // Closed before the child starts, so that the buffered text is in the file when
            // fontconfig reads it.
            f.close();
            env.insert(QStringLiteral("FONTCONFIG_FILE"), conf);
        }
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kReportFlag)});
        // Longer than the 30 seconds the child itself may wait for fc-match.
        EXPECT_TRUE(child.waitForFinished(50000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        QMap<QString, QString> report;
        for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split('\n')) {
            // Only the first blank splits, as family names hold blanks: "main-font Noto Sans Mono
            // CJK JP" gives the key main-font and the whole family as its value.
            const qsizetype sp = line.indexOf(' ');
            if (sp > 0) report[line.left(sp)] = line.mid(sp + 1);
        }
        return report;
    }
    QTemporaryDir dir;
};

// Must stay above kCases, which copies it while the file's globals are initialised in order of
// definition.
const QStringList kIpa = {QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic"),
                          QStringLiteral("IPAMincho"), QStringLiteral("IPAPMincho")};

const HiddenCase kCases[] = {
    {"SystemFonts", {}, QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic")},
    {"IpaHidden", kIpa, QStringLiteral("Noto Sans Mono CJK JP"),
     QStringLiteral("Noto Sans CJK JP")},
    {"IpaAndNotoJapaneseHidden",
     kIpa +
         QStringList{QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("Noto Sans CJK JP")},
     QString(), QString()},
};

TEST_P(FontStandIn, StandInsAreJapaneseAndKeepTheWindowSizes) {
    const HiddenCase& c = GetParam();
    const QMap<QString, QString> r = RunChild(c.hidden);
    ASSERT_TRUE(r.contains(QStringLiteral("main-font")));
    for (const QString& hidden : c.hidden) {
        EXPECT_NE(r[QStringLiteral("main-font")], hidden);
        EXPECT_NE(r[QStringLiteral("about-font")], hidden);
    }
    if (c.mainFont.isEmpty()) {
        // Checked first, since two empty names would pass the comparison below.
        ASSERT_FALSE(r[QStringLiteral("fc-fixed-ja")].isEmpty());
        EXPECT_EQ(r[QStringLiteral("main-font")], r[QStringLiteral("fc-fixed-ja")]);
    } else {
        EXPECT_EQ(r[QStringLiteral("main-font")], c.mainFont);
    }
    if (!c.aboutFont.isEmpty()) {
        EXPECT_EQ(r[QStringLiteral("about-font")], c.aboutFont);
    }
    EXPECT_EQ(r[QStringLiteral("cell-font")], r[QStringLiteral("main-font")]);
    EXPECT_EQ(r[QStringLiteral("main-fixed")], QStringLiteral("yes"));
    EXPECT_EQ(r[QStringLiteral("main-size")], QStringLiteral("716x421"));
    EXPECT_EQ(r[QStringLiteral("about-size")], QStringLiteral("380x89"));
}

INSTANTIATE_TEST_SUITE_P(Fonts, FontStandIn, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The flag is tested before the QCoreApplication is built, because a process may hold only one
// application object and the child needs one that can show widgets.
int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == kReportFlag) return Report(argv[0]);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
