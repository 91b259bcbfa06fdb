/*
 * Makes and restyles the floating bars' picture buttons from one shared style folder. Each button
 * carries its picture number as a dynamic property, which lets RefreshFloatBarButtons rebuild the
 * style sheets after the folder changes.
 */
#include "editing/FloatBarStyle.h"

#include <QPushButton>
#include <QVariant>

namespace {

// The function-local static is built on first use, so it is ready whenever a setter or getter
// first runs.
QString& StyleFolder()
{
    static QString folder = QStringLiteral("./style/bluestyle");
    return folder;
}

constexpr int kButtonSize = 20;

// The dynamic property that marks a bar button and keeps its picture number for a refresh.
constexpr char kPictureProperty[] = "floatBarPicture";

// The turn picture is not in this list, so FloatBarPictureFiles gives ten files: five pictures in
// states 4 and 5.
const int kPictures[] = { kFloatBarFinishPicture, kFloatBarCancelPicture, kFloatBarCopyPicture,
    kFloatBarDeletePicture, kFloatBarParametersPicture };

// Picture 3 with the default folder gives "./style/bluestyle/floatui/3-4.png" normally and
// "3-5.png" while hovered or open.
QString ButtonStyleSheet(int pictureNumber, const QString& styleFolder)
{
    return QStringLiteral("QPushButton{background-image:url(%1/floatui/%2-4.png)} "
                          "QPushButton:hover{background-image:url(%1/floatui/%2-5.png)} "
                          "QPushButton:open {background-image:url(%1/floatui/%2-5.png)}")
        .arg(styleFolder)
        .arg(pictureNumber);
}

} // namespace

const char* const kFloatBarShownStyle = "QFrame{background-color:rgba(255, 255, 255, 255)}";

void SetFloatBarStyleFolder(const QString& folder)
{
    StyleFolder() = folder;
}

QString FloatBarStyleFolder()
{
    return StyleFolder();
}

QStringList FloatBarPictureFiles()
{
    QStringList files;
    for (int picture : kPictures) {
        for (int state : { 4, 5 })
            files << QStringLiteral("floatui/%1-%2.png").arg(picture).arg(state);
    }
    return files;
}

QPushButton* MakeFloatBarButton(QWidget* parent, int pictureNumber, const QString& styleFolder)
{
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setProperty(kPictureProperty, pictureNumber);
    button->setStyleSheet(ButtonStyleSheet(pictureNumber, styleFolder));
    return button;
}

void RefreshFloatBarButtons(QWidget* root)
{
    if (!root)
        return;
    QList<QPushButton*> buttons = root->findChildren<QPushButton*>();
    // findChildren does not return root itself, so a root that is a button is added by hand.
    if (auto* self = qobject_cast<QPushButton*>(root))
        buttons.prepend(self);
    for (QPushButton* button : buttons) {
        const QVariant picture = button->property(kPictureProperty);
        // Buttons without the property were not made by MakeFloatBarButton and keep their style.
        if (picture.isValid())
            button->setStyleSheet(ButtonStyleSheet(picture.toInt(), StyleFolder()));
    }
}
