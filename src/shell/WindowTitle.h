#pragma once

#include <QString>

// The main window's title: "WendmoorDesign", then one blank for every 9 pixels of window width
// (width / 9 + 1 blanks), then the document title. The blanks push the document title towards the
// middle of the title bar.
int WindowTitleBlankCount(int windowWidth);
QString MakeWindowTitle(int windowWidth, const QString& documentTitle);

// The document title of a new document.
QString NewDocumentTitle();
// The document title of a saved or opened project: the file name without its last suffix
// ("house.plan.xml" -> "house.plan"); a new document's title for an empty path.
QString DocumentTitleForPath(const QString& projectPath);
