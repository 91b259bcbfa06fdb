#pragma once

// What the floating button bars over the GL view share: the style folder their pictures come
// from and how a button of theirs is made.

#include <QString>

class QPushButton;
class QWidget;

// The style folder the bars take their pictures from when they are built ("./style/bluestyle"
// until the application sets its current one). A later change does not reach bars already built.
void SetFloatBarStyleFolder(const QString& folder);
QString FloatBarStyleFolder();

// The opaque white background a bar gets whenever it is shown.
extern const char* const kFloatBarShownStyle;

// A flat 20 x 20 button showing "<folder>/floatui/<n>-4.png", and "<n>-5.png" while hovered or
// open.
QPushButton* MakeFloatBarButton(QWidget* parent, int pictureNumber, const QString& styleFolder);
