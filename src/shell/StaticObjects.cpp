/*
 * Holds the shell's style folder and the pointer to the furniture whose fields are shown. It
 * builds a folder's style sheet path and text, and maps requested Chinese font names onto
 * whichever candidate CJK families are installed.
 */
#include "shell/StaticObjects.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

QString g_stylePath = QStringLiteral("./style/bluestyle");
CHomeObject* g_pInfoObject = nullptr;

QString StyleSheetPath(const QString& styleFolder)
{
    return styleFolder + QStringLiteral("/stylesheet.qss");
}

QString ReadStyleSheet(const QString& styleFolder)
{
    QFile file(StyleSheetPath(styleFolder));
    // A folder without a readable style sheet gives an empty string, not an error.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void SubstituteChineseFonts()
{
    // Families of the CJK fonts the platform installs, best first.
    const QStringList candidates = {
        QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("Noto Serif CJK SC"),
        QStringLiteral("WenQuanYi Micro Hei"),
        QStringLiteral("Droid Sans Fallback"),
    };
    const QStringList installed = QFontDatabase::families();
    QStringList available;
    for (const QString& family : candidates) {
        if (installed.contains(family))
            available << family;
    }
    // With no candidate installed, no substitution is set and the requested names resolve through
    // Qt's usual font matching.
    if (available.isEmpty())
        return;
    // Each requested name gets the whole list of installed candidates, in preference order.
    for (const QString& wanted : {QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("隶书")})
        QFont::insertSubstitutions(wanted, available);
}
