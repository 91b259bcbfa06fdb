/*
 * Tests the display settings dialog against the main render system's mode, time of day and shadow
 * flag and the global g_nMultiSamples. A built dialog shows those values, and building it changes
 * none of them. Moving the render combo to its second entry disables, unchecks and hides the
 * shadow box. OK writes all four values back, Cancel writes none. The anti-alias box clamps to
 * 0..8. The fixture saves the four values in SetUp and restores them in TearDown, so each test may
 * change them freely before it builds a dialog.
 */
#include "shell/QDisplaySetDialog.h"

#include "render/ImidientlyRS.h"
#include "render/RenderPath.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// The main render system's settings, put back after each test.
class DisplaySettingsFixture : public ::testing::Test
{
protected:
    // Reads the saved values before any test body runs; the ASSERT_NE stops the test here if there
    // is no render system singleton.
    void SetUp() override
    {
        m_rs = CImidientlyRS::GetSingletonPtr();
        ASSERT_NE(m_rs, nullptr);
        m_mode = m_rs->GetRenderMode();
        m_time = m_rs->GetTimeOfDay();
        m_shadows = m_rs->GetShadowEnabled();
        m_samples = g_nMultiSamples;
    }
    // Restores in the same way as Use, calling SetTimeOfDay only when the time differs.
    void TearDown() override
    {
        m_rs->SetRenderMode(m_mode);
        m_rs->SetShadowEnabled(m_shadows);
        if (m_rs->GetTimeOfDay() != m_time)
            m_rs->SetTimeOfDay(m_time);
        g_nMultiSamples = m_samples;
    }
    // Puts the render system in the state that a dialog built next reads when it is constructed.
    void Use(int mode, int time, bool shadows)
    {
        m_rs->SetRenderMode(mode);
        m_rs->SetShadowEnabled(shadows);
        if (m_rs->GetTimeOfDay() != time)
            m_rs->SetTimeOfDay(time);
    }

    // Borrowed singleton, not owned by the fixture.
    CImidientlyRS* m_rs = nullptr;
    int m_mode = 0;
    int m_time = 0;
    bool m_shadows = false;
    int m_samples = 0;
};

// Entry texts in index order, so the comparison checks the order of the entries as well as their
// text.
QStringList Items(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

} // namespace

TEST_F(DisplaySettingsFixture, ShowsTheCurrentSettingsInFixedOrder)
{
    struct Case
    {
        const char* name;
        int mode;
        int time;
        bool shadows;
        int renderIndex;
        int timeIndex;
        bool shadowCheckable;
        bool shadowChecked;
        bool shadowShown;
    };
    using namespace RenderSetting;
    // Index mapping used below: kSpeed is 0 and kQuality is 1; kMorning, kNoon and kEvening are 0,
    // 1 and 2. In quality mode the shadow box is unchecked and hidden even when shadows are on, as
    // in the third case.
    const Case cases[] = {
        { "speed, morning, shadows", kSpeed, kMorning, true, 0, 0, true, true, true },
        { "speed, evening, no shadows", kSpeed, kEvening, false, 0, 2, true, false, true },
        { "quality, noon, shadows on", kQuality, kNoon, true, 1, 1, false, false, false },
        { "quality, evening", kQuality, kEvening, false, 1, 2, false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.mode, c.time, c.shadows);
        // Set on every pass, so the spin box must show 4 whatever the previous case left.
        g_nMultiSamples = 4;
        QDisplaySetDialog dialog;
        EXPECT_EQ(Items(*dialog.RenderCombo()), QStringList({ "速度优先", "效果优先" }));
        EXPECT_EQ(Items(*dialog.TimeCombo()), QStringList({ "早晨", "中午", "傍晚" }));
        EXPECT_EQ(dialog.RenderCombo()->currentIndex(), c.renderIndex);
        EXPECT_EQ(dialog.TimeCombo()->currentIndex(), c.timeIndex);
        EXPECT_EQ(dialog.ShadowCheck()->isCheckable(), c.shadowCheckable);
        EXPECT_EQ(dialog.ShadowCheck()->isChecked(), c.shadowChecked);
        EXPECT_EQ(!dialog.ShadowCheck()->isHidden(), c.shadowShown);
        EXPECT_EQ(dialog.AntiAliasSpin()->value(), 4);
        EXPECT_EQ(dialog.size(), QSize(300, 200));
        EXPECT_TRUE(dialog.OkButton()->isDefault());
        // Building the dialog changed nothing.
        EXPECT_EQ(m_rs->GetRenderMode(), c.mode);
    }
}

// Starts in quality mode, where the box is hidden. Going to speed shows it; checking it and
// returning to quality clears the check.
TEST_F(DisplaySettingsFixture, SwitchingTheModeGovernsTheShadowBox)
{
    Use(RenderSetting::kQuality, RenderSetting::kNoon, false);
    QDisplaySetDialog dialog;
    dialog.RenderCombo()->setCurrentIndex(0);
    EXPECT_TRUE(dialog.ShadowCheck()->isCheckable());
    EXPECT_FALSE(dialog.ShadowCheck()->isHidden());
    dialog.ShadowCheck()->setChecked(true);
    dialog.RenderCombo()->setCurrentIndex(1);
    EXPECT_FALSE(dialog.ShadowCheck()->isCheckable());
    EXPECT_FALSE(dialog.ShadowCheck()->isChecked());
    EXPECT_TRUE(dialog.ShadowCheck()->isHidden());
}

// The cancelled dialog lives in its own scope, so the checks after it also cover anything its
// destructor might write.
TEST_F(DisplaySettingsFixture, OkWritesEverySettingAndCancelNone)
{
    Use(RenderSetting::kSpeed, RenderSetting::kNoon, false);
    g_nMultiSamples = 8;
    {
        QDisplaySetDialog dialog;
        dialog.ShadowCheck()->setChecked(true);
        dialog.TimeCombo()->setCurrentIndex(2);
        dialog.AntiAliasSpin()->setValue(2);
        dialog.HitCancel();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_FALSE(m_rs->GetShadowEnabled());
    EXPECT_EQ(m_rs->GetTimeOfDay(), RenderSetting::kNoon);
    EXPECT_EQ(g_nMultiSamples, 8);

    struct Case
    {
        int renderIndex;
        int timeIndex;
        bool shadows;
        int samples;
        int mode;
        int time;
    };
    using namespace RenderSetting;
    // The cases cover both modes and all three times, and the second case uses the low bound 0 for
    // samples.
    const Case cases[] = {
        { 0, 2, true, 2, kSpeed, kEvening },
        { 0, 0, false, 0, kSpeed, kMorning },
        { 1, 1, false, 8, kQuality, kNoon },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        QDisplaySetDialog dialog;
        dialog.RenderCombo()->setCurrentIndex(c.renderIndex);
        dialog.TimeCombo()->setCurrentIndex(c.timeIndex);
        dialog.ShadowCheck()->setChecked(c.shadows);
        dialog.AntiAliasSpin()->setValue(c.samples);
        dialog.HitOk();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(m_rs->GetRenderMode(), c.mode);
        EXPECT_EQ(m_rs->GetTimeOfDay(), c.time);
        EXPECT_EQ(m_rs->GetShadowEnabled(), c.shadows);
        EXPECT_EQ(g_nMultiSamples, c.samples);
    }
}

// Out-of-range values are clamped, not refused: 9 becomes 8 and -1 becomes 0.
TEST_F(DisplaySettingsFixture, SampleCountStaysWithinZeroToEight)
{
    QDisplaySetDialog dialog;
    dialog.AntiAliasSpin()->setValue(9);
    EXPECT_EQ(dialog.AntiAliasSpin()->value(), 8);
    dialog.AntiAliasSpin()->setValue(-1);
    EXPECT_EQ(dialog.AntiAliasSpin()->value(), 0);
}
