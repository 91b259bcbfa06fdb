#include "editing/FloatBarStyle.h"

#include <QPushButton>

namespace {

QString& StyleFolder()
{
    static QString folder = QStringLiteral("./style/bluestyle");
    return folder;
}

constexpr int kButtonSize = 20;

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

QPushButton* MakeFloatBarButton(QWidget* parent, int pictureNumber, const QString& styleFolder)
{
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setFixedSize(kButtonSize, kButtonSize);
    const QString sheet
        = QStringLiteral("QPushButton{background-image:url(%1/floatui/%2-4.png)} "
                         "QPushButton:hover{background-image:url(%1/floatui/%2-5.png)} "
                         "QPushButton:open {background-image:url(%1/floatui/%2-5.png)}")
              .arg(styleFolder)
              .arg(pictureNumber);
    button->setStyleSheet(sheet);
    return button;
}
