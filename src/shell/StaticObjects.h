#pragma once

#include <QString>

class CHomeObject;

// Process-wide objects of the application shell that exist before main (beside the scene, the
// render systems, the catalogue records, the model update list and the DXF store, which live with
// their subsystems).

// The current style folder: "./style/bluestyle" at start, "./style/greenstyle" after the green
// style command. Style sheets and pane pictures are taken from it.
extern QString g_stylePath;

// The furniture whose catalogue fields the property tree shows; null until a furniture is
// clicked, and null again once that furniture leaves the home or the document is cleared.
extern CHomeObject* g_pInfoObject;

// "<folder>/stylesheet.qss".
QString StyleSheetPath(const QString& styleFolder);
// The style sheet of a style folder (UTF-8 text), empty when the folder has none.
QString ReadStyleSheet(const QString& styleFolder);

// Maps the font names the user interface asks for (SimSun, 隶书) to an installed CJK face, so
// Chinese texts render.
void SubstituteChineseFonts();
