/*
 * Builds the four-button bar shown beside a selected object and turns each button's click into a
 * stored action plus a signal. The constructor packs the buttons edge to edge, each made by
 * MakeFloatBarButton from its picture in the style folder, and wires each click to its own slot.
 * Each slot writes m_nAction before it emits, so a receiver of the signal can already read the new
 * value through GetAction. showAt places the bar, applies the shown style and raises it above
 * sibling widgets.
 */
#include "editing/MyFloatUI.h"

#include "editing/FloatBarStyle.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

constexpr int kBarWidth = 80;
constexpr int kBarHeight = 20;

} // namespace

MyFloatUI::MyFloatUI(QWidget* parent)
    : QFrame(parent)
{
    const QString folder = FloatBarStyleFolder();
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pCopy = MakeFloatBarButton(this, kFloatBarCopyPicture, folder);
    m_pParameters = MakeFloatBarButton(this, kFloatBarParametersPicture, folder);
    m_pDelete = MakeFloatBarButton(this, kFloatBarDeletePicture, folder);
    m_pCancel = MakeFloatBarButton(this, kFloatBarCancelPicture, folder);
    m_pCopy->setToolTip(tr("复制"));
    m_pParameters->setToolTip(tr("模型参数"));
    m_pDelete->setToolTip(tr("删除"));
    m_pCancel->setToolTip(tr("取消"));
    // The order of this list sets the left-to-right order on the bar: copy, parameters, delete,
    // cancel.
    for (QPushButton* button : { m_pCopy, m_pParameters, m_pDelete, m_pCancel })
        layout->addWidget(button);
    connect(m_pCopy, &QPushButton::clicked, this, &MyFloatUI::clickCopy);
    connect(m_pParameters, &QPushButton::clicked, this, &MyFloatUI::clickParaSetting);
    connect(m_pDelete, &QPushButton::clicked, this, &MyFloatUI::clickDelete);
    connect(m_pCancel, &QPushButton::clicked, this, &MyFloatUI::clickCancel);
}

void MyFloatUI::moveTo(int x, int y)
{
    // The size is fixed whatever the buttons ask for, so four buttons share 80 pixels.
    setGeometry(x, y, kBarWidth, kBarHeight);
}

void MyFloatUI::showAt(int x, int y)
{
    moveTo(x, y);
    setStyleSheet(QString::fromLatin1(kFloatBarShownStyle));
    show();
    raise();
}

void MyFloatUI::clickCopy()
{
    // Stored before the emit so that slots connected to copyClicked already see kCopy.
    m_nAction = kCopy;
    emit copyClicked();
}

void MyFloatUI::clickParaSetting()
{
    m_nAction = kParameters;
    emit paraSettingClicked();
}

void MyFloatUI::clickDelete()
{
    m_nAction = kDelete;
    emit deleteClicked();
}

void MyFloatUI::clickCancel()
{
    m_nAction = kCancel;
    emit cancelClicked();
}
