#pragma once

#include <QStringList>

class QCoreApplication;
class QTranslator;

// Qt's own texts (file dialogs, message box buttons, the web page's menus) in Chinese, beside the
// application's translation, so the whole interface speaks one language.

// Where Qt's translation files are looked for: Qt's own translations folder, then "translations"
// in the working folder.
QStringList QtTranslationFolders();

// Loads Qt's Chinese translation into translator; false, with a console line naming the folders
// searched, when none is installed.
bool LoadQtChineseTranslation(QTranslator& translator);

// Installs Qt's Chinese translation and then the application's "./WendmoorSample.qm" (installed
// last, so the application's own texts win where both translate one). The translators must live
// as long as the application.
void InstallTranslations(QCoreApplication& app, QTranslator& qtTranslator, QTranslator& appTranslator);
