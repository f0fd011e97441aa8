/*
 * Finds a translation file near the running program and makes it the source of translated
 * messages. LoadTranslation tries two folders in turn and installs Lookup only once a file has
 * loaded; both use the one static translator, which keeps the loaded texts.
 */
#include "cli/translation.h"

#include <unistd.h>

#include <QLocale>
#include <QString>
#include <QTranslator>
#include <climits>

#include "cli/l10n.h"

namespace qodds {
namespace {

QTranslator& Translator() {
    static QTranslator translator;
    return translator;
}

std::string Lookup(const char* context, const char* source) {
    // A text without a translation gives an empty string.
    return Translator().translate(context, source).toStdString();
}

// The folder of the running program, from the kernel: there is no
// application object to ask.
QString ProgramDir() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    // readlink adds no closing zero byte, so the length must come from its result.
    const QString path = QString::fromLocal8Bit(buf, qsizetype(n));
    return path.left(path.lastIndexOf(QLatin1Char('/')));
}

}  // namespace

void LoadTranslation() {
    const QString dir = ProgramDir();
    for (const QString& where : {dir + QStringLiteral("/translations"),
                                 dir + QStringLiteral("/../share/quillora/translations")}) {
        if (Translator().load(QLocale(), QStringLiteral("quillora-odds"), QStringLiteral("_"),
                              where)) {
            SetTranslation(Lookup);
            return;
        }
    }
}

}  // namespace qodds
