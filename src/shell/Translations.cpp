/*
 * Finds and installs Qt's Simplified Chinese translation and the application's own translation
 * file.
 */
#include "shell/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>
#include <QtDebug>

QStringList QtTranslationFolders()
{
    return { QLibraryInfo::path(QLibraryInfo::TranslationsPath), QStringLiteral("./translations") };
}

bool LoadQtChineseTranslation(QTranslator& translator)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const QStringList folders = QtTranslationFolders();
    // Folders are tried in order, and "qt" before "qtbase" within each, stopping at the first file
    // that loads. With locale zh_CN and prefix "_", load tries names such as qt_zh_CN.qm.
    for (const QString& folder : folders) {
        // "qt" gathers the translations of every Qt module (base, web engine, ...).
        for (const char* name : { "qt", "qtbase" }) {
            if (translator.load(chinese, QString::fromLatin1(name), QStringLiteral("_"), folder))
                return true;
        }
    }
    qWarning().noquote() << "Qt's Chinese translation (qt_zh_CN.qm) not found in"
                         << folders.join(QStringLiteral(", "))
                         << "- Qt's own dialogs and buttons stay in English";
    return false;
}

void InstallTranslations(QCoreApplication& app, QTranslator& qtTranslator, QTranslator& appTranslator)
{
    // Each translator is installed only if its file loaded. A failed load leaves that layer out
    // without stopping start-up.
    if (LoadQtChineseTranslation(qtTranslator))
        app.installTranslator(&qtTranslator);
    // The relative path resolves against the working folder.
    if (appTranslator.load(QStringLiteral("./WendmoorSample.qm")))
        app.installTranslator(&appTranslator);
}
