/*
 * Builds the two-button finish and cancel bar and passes each button straight on to its own
 * signal. Unlike the four-button bar, it connects to released rather than clicked and keeps no
 * record of the last action. showAt places it at 40 x 20, applies the shown style, shows it and
 * raises it.
 */
#include "editing/MyFloatUI2.h"

#include "editing/FloatBarStyle.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

constexpr int kBarWidth = 40;
constexpr int kBarHeight = 20;

} // namespace

MyFloatUI2::MyFloatUI2(QWidget* parent)
    : QFrame(parent)
{
    const QString folder = FloatBarStyleFolder();
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pFinish = MakeFloatBarButton(this, kFloatBarFinishPicture, folder);
    m_pCancel = MakeFloatBarButton(this, kFloatBarCancelPicture, folder);
    m_pFinish->setToolTip(tr("完成"));
    m_pCancel->setToolTip(tr("取消"));
    layout->addWidget(m_pFinish);
    layout->addWidget(m_pCancel);
    // released is emitted even when the mouse is let go outside the button, where clicked would
    // not be.
    connect(m_pFinish, &QPushButton::released, this, &MyFloatUI2::clickFinishBtn);
    connect(m_pCancel, &QPushButton::released, this, &MyFloatUI2::clickcancelBtn);
}

void MyFloatUI2::moveTo(int x, int y)
{
    // A fixed 40 pixels gives each of the two buttons about 20.
    setGeometry(x, y, kBarWidth, kBarHeight);
}

void MyFloatUI2::showAt(int x, int y)
{
    moveTo(x, y);
    setStyleSheet(QString::fromLatin1(kFloatBarShownStyle));
    show();
    raise();
}

void MyFloatUI2::clickFinishBtn()
{
    emit finishBtnClicked();
}

void MyFloatUI2::clickcancelBtn()
{
    emit cancelBtnClicked();
}
