/*
 * Builds the display settings dialog from the render system's current shadow flag, render mode and
 * time of day, plus the global sample count, and writes them back only when OK is pressed. Each
 * combo box is mapped to the render system's codes through a small table, so a combo position and
 * a code convert both ways: IndexOf one way, plain indexing the other. The render combo drives the
 * shadow box: a change runs ChangeRenderState and then ShowShadowCheckBox, and the constructor
 * applies the same state once when the mode is not speed.
 */
#include "shell/QDisplaySetDialog.h"

#include "render/ImidientlyRS.h"
#include "render/RenderPath.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <cstddef>
#include <iterator>

// Starts at 0; each dialog shows it in the spin box when built, and HitOk stores the spin value
// back.
int g_nMultiSamples = 0;

namespace {

// Combo positions and the render system's codes.
constexpr int kRenderModes[] = { RenderSetting::kSpeed, RenderSetting::kQuality };
constexpr int kTimesOfDay[] = { RenderSetting::kMorning, RenderSetting::kNoon, RenderSetting::kEvening };

// Linear search of a code table: returns the position of code, or -1 when the table lacks it, e.g.
// kEvening in kTimesOfDay gives 2.
template <std::size_t N> int IndexOf(const int (&codes)[N], int code)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (codes[i] == code)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

QDisplaySetDialog::QDisplaySetDialog(QWidget* parent, CImidientlyRS* renderSystem)
    : QDialog(parent)
    , m_pRenderSystem(renderSystem ? renderSystem : CImidientlyRS::GetSingletonPtr())
{
    Q_ASSERT(m_pRenderSystem);
    const bool shadows = m_pRenderSystem->GetShadowEnabled();
    const int renderMode = m_pRenderSystem->GetRenderMode();
    const int timeOfDay = m_pRenderSystem->GetTimeOfDay();

    m_pOkButton = new QPushButton(tr("&确认"), this);
    m_pOkButton->setDefault(true);
    m_pOkButton->setFixedSize(80, 20);
    connect(m_pOkButton, &QPushButton::clicked, this, &QDisplaySetDialog::HitOk);
    // Enter confirms: only OK is the default button.
    m_pCancelButton = new QPushButton(tr("&取消"), this);
    m_pCancelButton->setFixedSize(80, 20);
    connect(m_pCancelButton, &QPushButton::clicked, this, &QDisplaySetDialog::HitCancel);

    m_pAntiAliasLabel = new QLabel(tr("抗锯齿"), this);
    m_pAntiAliasSpin = new QSpinBox(this);
    m_pAntiAliasSpin->setRange(0, 8);
    m_pAntiAliasSpin->setValue(g_nMultiSamples);

    // The items are always in this order; an unknown mode selects none, and OK then keeps it.
    m_pRenderLabel = new QLabel(tr("渲染方式"), this);
    m_pRenderCombo = new QComboBox(this);
    m_pRenderCombo->setMaxCount(3);
    m_pRenderCombo->setMaxVisibleItems(3);
    m_pRenderCombo->addItem(tr("速度优先"), 0);
    m_pRenderCombo->addItem(tr("效果优先"), 0);
    m_pRenderCombo->setCurrentIndex(IndexOf(kRenderModes, renderMode));

    // An unknown time of day shows noon, as the render system treats it.
    m_pTimeLabel = new QLabel(tr("时间设置"), this);
    m_pTimeCombo = new QComboBox(this);
    m_pTimeCombo->addItem(tr("早晨"), 0);
    m_pTimeCombo->addItem(tr("中午"), 0);
    m_pTimeCombo->addItem(tr("傍晚"), 0);
    const int timeIndex = IndexOf(kTimesOfDay, timeOfDay);
    m_pTimeCombo->setCurrentIndex(timeIndex >= 0 ? timeIndex : 1);

    m_pShadowCheck = new QCheckBox(tr("开启阴影"), this);
    // In speed mode the box can be ticked and shows the stored flag; any other mode, including one
    // missing from the table, takes the same path as a combo change, leaving the box unticked and
    // hidden.
    if (renderMode == RenderSetting::kSpeed) {
        m_pShadowCheck->setCheckable(true);
        m_pShadowCheck->setChecked(shadows);
    } else {
        ChangeRenderState();
        ShowShadowCheckBox(1);
    }

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_pAntiAliasLabel, 0, 0, 1, 2);
    grid->addWidget(m_pAntiAliasSpin, 0, 2, 1, 2);
    grid->addWidget(m_pRenderLabel, 1, 0, 1, 2);
    grid->addWidget(m_pRenderCombo, 1, 2, 1, 2);
    grid->addWidget(m_pShadowCheck, 2, 2, 1, 1);
    grid->addWidget(m_pTimeLabel, 3, 0, 1, 2);
    grid->addWidget(m_pTimeCombo, 3, 2, 1, 2);
    grid->addWidget(m_pOkButton, 4, 1, 1, 1);
    grid->addWidget(m_pCancelButton, 4, 2, 1, 1);

    // Connected after the initial state is set, so the setup above triggers neither slot; on a
    // later change ChangeRenderState runs before ShowShadowCheckBox.
    connect(m_pRenderCombo, &QComboBox::currentIndexChanged, this,
        &QDisplaySetDialog::ChangeRenderState);
    connect(m_pRenderCombo, &QComboBox::currentIndexChanged, this,
        &QDisplaySetDialog::ShowShadowCheckBox);
    setFixedSize(300, 200);
}

QDisplaySetDialog::~QDisplaySetDialog() = default;

void QDisplaySetDialog::ChangeRenderState()
{
    if (m_pRenderCombo->currentIndex() == 0) {
        m_pShadowCheck->setCheckable(true);
    } else {
        // Quality mode draws no baked shadows: the box reads unticked and cannot be ticked.
        m_pShadowCheck->setChecked(true);
        m_pShadowCheck->setCheckable(false);
    }
}

void QDisplaySetDialog::ShowShadowCheckBox(int index)
{
    m_pShadowCheck->setVisible(index == 0);
}

void QDisplaySetDialog::HitOk()
{
    // The shadow flag is written whatever the mode, so in quality mode, where the box cannot be
    // ticked, it goes out as off.
    m_pRenderSystem->SetShadowEnabled(m_pShadowCheck->isChecked());
    const int renderIndex = m_pRenderCombo->currentIndex();
    // A combo with no selection (-1) skips the write, so the render system keeps its value; the
    // time of day below is handled the same way.
    if (renderIndex >= 0 && renderIndex < static_cast<int>(std::size(kRenderModes)))
        m_pRenderSystem->SetRenderMode(kRenderModes[renderIndex]);
    const int timeIndex = m_pTimeCombo->currentIndex();
    if (timeIndex >= 0 && timeIndex < static_cast<int>(std::size(kTimesOfDay)))
        m_pRenderSystem->SetTimeOfDay(kTimesOfDay[timeIndex]);
    g_nMultiSamples = m_pAntiAliasSpin->value();
    accept();
}

void QDisplaySetDialog::HitCancel()
{
    reject();
}
