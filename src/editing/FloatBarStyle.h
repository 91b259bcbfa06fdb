#pragma once

// What the floating button bars over the GL view share: the style folder their pictures come
// from and how a button of theirs is made.

#include <QString>
#include <QStringList>

class QPushButton;
class QWidget;

// Picture numbers of the bar buttons under "<style folder>/floatui/".
enum FloatBarPicture {
    kFloatBarFinishPicture = 1,
    kFloatBarCancelPicture = 2,
    kFloatBarCopyPicture = 3,
    kFloatBarDeletePicture = 4,
    kFloatBarParametersPicture = 5,
    // The texture bar's tile-laying button shows picture 5 as well; its turn button has its own.
    kFloatBarTurnPicture = 6,
};

// The style folder the bars take their pictures from when they are built ("./style/bluestyle"
// until the application sets its current one). Bars already built follow a change through
// RefreshFloatBarButtons.
void SetFloatBarStyleFolder(const QString& folder);
QString FloatBarStyleFolder();

// The opaque white background a bar gets whenever it is shown.
extern const char* const kFloatBarShownStyle;

// Every picture file a bar button reads, relative to a style folder ("floatui/1-4.png", ...).
QStringList FloatBarPictureFiles();

// A flat 20 x 20 button showing "<folder>/floatui/<n>-4.png", and "<n>-5.png" while hovered or
// open.
QPushButton* MakeFloatBarButton(QWidget* parent, int pictureNumber, const QString& styleFolder);

// Points every bar button under root (root included) at the pictures of the current style folder.
void RefreshFloatBarButtons(QWidget* root);
