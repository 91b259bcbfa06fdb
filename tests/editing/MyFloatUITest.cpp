// The floating bars and the view's object actions they drive.

#include "EditorFixture.h"
#include "FurnitureBox.h"

#include "editing/MyFloatUI.h"
#include "editing/MyFloatUI2.h"
#include "editing/ObjectPicker.h"

#include <QPushButton>

#include <algorithm>

namespace {

int ItemCount(const CMaterialList& list, const QString& path)
{
    for (const MaterialInfo& item : list.GetItems()) {
        if (item.m_filePath == path)
            return item.m_count;
    }
    return 0;
}

bool InScene(const CObject* object)
{
    const auto objects = CScene::GetInstance()->GetObjects();
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

} // namespace

class MyFloatUITest : public EditorFixture
{
protected:
    void SelectBox(float x, float z)
    {
        Press(x, z);
        Release(x, z);
    }
};

TEST_F(MyFloatUITest, CopyPutsASecondItemBesideTheFirstAndCountsIt)
{
    CFurniture* chair = AddBoxFurniture(Model(), 0, 0, 30, 20, 30);
    Frame();
    SelectBox(0, 0);
    ASSERT_TRUE(View().GetFloatUI()->isVisible());
    View().GetFloatUI()->copyButton()->click();
    ASSERT_EQ(Model().GetFurniture().size(), 2u);
    CFurniture* copy = Model().GetFurniture().back();
    EXPECT_FLOAT_EQ(copy->GetPositionX(), chair->GetPositionX() + 20.0f);
    EXPECT_FLOAT_EQ(copy->GetPositionZ(), chair->GetPositionZ() + 20.0f);
    EXPECT_TRUE(InScene(copy));
    EXPECT_EQ(ItemCount(Model().m_furnitureList, QStringLiteral("box.3ds")), 2);
    Frame();
}

TEST_F(MyFloatUITest, CtrlShiftCCopiesOnlyWithExactlyThoseModifiers)
{
    AddBoxFurniture(Model(), 0, 0, 30, 20, 30);
    Frame();
    SelectBox(0, 0);
    struct Case { const char* name; Qt::KeyboardModifiers modifiers; size_t furniture; };
    const Case cases[] = {
        { "ctrl only", Qt::ControlModifier, 1 },
        { "ctrl alt shift", Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, 1 },
        { "ctrl shift", Qt::ControlModifier | Qt::ShiftModifier, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_C, c.modifiers);
        QApplication::sendEvent(&View(), &key);
        EXPECT_EQ(Model().GetFurniture().size(), c.furniture);
    }
}

TEST_F(MyFloatUITest, DeleteTakesTheItemOutOfDocumentSceneAndBill)
{
    CFurniture* chair = AddBoxFurniture(Model(), 0, 0, 30, 20, 30);
    Frame();
    SelectBox(0, 0);
    View().GetFloatUI()->deleteButton()->click();
    EXPECT_TRUE(Model().GetFurniture().empty());
    EXPECT_FALSE(InScene(chair));
    EXPECT_EQ(ItemCount(Model().m_furnitureList, QStringLiteral("box.3ds")), 0);
    EXPECT_FALSE(View().GetFloatUI()->isVisible());
    EXPECT_EQ(ObjectPicker::GetInstance()->GetSelected(), nullptr);
    Frame();
}

TEST_F(MyFloatUITest, CancelHidesTheObjectBar)
{
    AddBoxFurniture(Model(), 0, 0, 30, 20, 30);
    Frame();
    SelectBox(0, 0);
    View().GetFloatUI()->cancelButton()->click();
    EXPECT_FALSE(View().GetFloatUI()->isVisible());
    EXPECT_EQ(View().GetFloatUI()->GetAction(), MyFloatUI::kCancel);
}

TEST_F(MyFloatUITest, FinishSendsTheButtonReleaseAndCancelDoesNot)
{
    int released = 0;
    QObject::connect(&View(), &GLWidget::UncheckedDrawWallBtn, [&]() { ++released; });
    StartDrawing();
    DrawWall(-100, 0, 100, 0);
    ASSERT_TRUE(View().GetFloatUI2()->isVisible());
    View().GetFloatUI2()->cancelButton()->click();
    EXPECT_EQ(released, 0);
    EXPECT_FALSE(View().GetFloatUI2()->isVisible());
    EXPECT_TRUE(Model().GetWalls().empty());

    DrawWall(-100, 0, 100, 0);
    ASSERT_TRUE(View().GetFloatUI2()->isVisible());
    View().GetFloatUI2()->finishButton()->click();
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(View().GetFloatUI2()->isVisible());
    EXPECT_FALSE(Editor().IsDrawWallEnabled());
    EXPECT_EQ(Model().GetWalls().size(), 1u);
}

TEST_F(MyFloatUITest, BarsHaveTheirSizesBesideTheCursor)
{
    View().showWallFloatUi(100, 50, true);
    EXPECT_EQ(View().GetFloatUI2()->geometry(), QRect(110, 54, 40, 20));
    View().showWallFloatUi(0, 0, false);
    EXPECT_FALSE(View().GetFloatUI2()->isVisible());
    View().GetFloatUI()->moveTo(5, 6);
    EXPECT_EQ(View().GetFloatUI()->geometry(), QRect(5, 6, 80, 20));
}
