// The wall dialog: what "修改" reports, in which order, and which values survive bad edits.

#include "editing/WMDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Logs each of the dialog's three change signals as text in the order they arrive, adding " all"
// when the width or height signal carries its all-walls flag, so each test compares one vector
// with the expected sequence.
struct Recorder
{
    std::vector<std::string> calls;
    void Attach(WMDialog& dialog)
    {
        QObject::connect(&dialog, &WMDialog::changeWallLength,
            [this](int v) { calls.push_back("length " + std::to_string(v)); });
        QObject::connect(&dialog, &WMDialog::changeWallWidth, [this](int v, bool all) {
            calls.push_back("width " + std::to_string(v) + (all ? " all" : ""));
        });
        QObject::connect(&dialog, &WMDialog::changeWallHeight, [this](int v, bool all) {
            calls.push_back("height " + std::to_string(v) + (all ? " all" : ""));
        });
    }
};

} // namespace

TEST(WMDialogTest, ReportsEditedValuesInOrder)
{
    WMDialog dialog;
    Recorder recorder;
    recorder.Attach(dialog);
    dialog.setValues(400, 30, 300);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("墙体属性修改"));
    // The edits are made height first, so the expected list shows that the report order is length,
    // width, height and does not follow the order of editing.
    dialog.heightEdit()->setText(QStringLiteral("280"));
    dialog.lengthEdit()->setText(QStringLiteral("350"));
    dialog.widthEdit()->setText(QStringLiteral("24"));
    dialog.modifyButton()->click();
    const std::vector<std::string> expected = { "length 350", "width 24", "height 280" };
    EXPECT_EQ(recorder.calls, expected);
}

// Fault: "修改" without edits reported all three values, cutting a slanted wall to the
// truncated length shown.
TEST(WMDialogTest, UnchangedValuesAreNotReported)
{
    WMDialog dialog;
    Recorder recorder;
    recorder.Attach(dialog);
    dialog.setValues(395, 30, 300);
    // With no edit since setValues, the click must emit no signal at all.
    dialog.modifyButton()->click();
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(WMDialogTest, AllWallsBoxesReportTheirValueEvenUnchanged)
{
    WMDialog dialog;
    Recorder recorder;
    recorder.Attach(dialog);
    dialog.setValues(400, 30, 300);
    // Checking the all-walls boxes alone, with the values unchanged, makes width and height report
    // with the all flag, while the unchecked length stays silent.
    dialog.widthAllWalls()->setChecked(true);
    dialog.heightAllWalls()->setChecked(true);
    dialog.modifyButton()->click();
    const std::vector<std::string> expected = { "width 30 all", "height 300 all" };
    EXPECT_EQ(recorder.calls, expected);
}

TEST(WMDialogTest, EmptiedEditKeepsItsLastValue)
{
    WMDialog dialog;
    dialog.setValues(400, 30, 300);
    dialog.lengthEdit()->setText(QStringLiteral("360"));
    // Clearing the edit after typing 360 leaves lengthValue at 360, and modify still reports it as
    // a change from 400.
    dialog.lengthEdit()->setText(QString());
    EXPECT_EQ(dialog.lengthValue(), 360);
    Recorder recorder;
    recorder.Attach(dialog);
    dialog.modifyButton()->click();
    const std::vector<std::string> expected = { "length 360" };
    EXPECT_EQ(recorder.calls, expected);
}

TEST(WMDialogTest, MasksLimitTheDigits)
{
    WMDialog dialog;
    dialog.setValues(0, 0, 0);
    // Each edit's mask keeps only the leading digits it allows: five for length, three for width
    // and four for height, as the values below show (1234567 keeps 12345).
    dialog.lengthEdit()->setText(QStringLiteral("1234567"));
    dialog.widthEdit()->setText(QStringLiteral("99999"));
    dialog.heightEdit()->setText(QStringLiteral("99999"));
    EXPECT_EQ(dialog.lengthValue(), 12345);
    EXPECT_EQ(dialog.widthValue(), 999);
    EXPECT_EQ(dialog.heightValue(), 9999);
}

TEST(WMDialogTest, CloseReportsNothing)
{
    WMDialog dialog;
    Recorder recorder;
    recorder.Attach(dialog);
    dialog.setValues(400, 30, 300);
    dialog.lengthEdit()->setText(QStringLiteral("100"));
    // Close emits no signal even though length was edited to 100.
    dialog.closeButton()->click();
    EXPECT_TRUE(recorder.calls.empty());
}
