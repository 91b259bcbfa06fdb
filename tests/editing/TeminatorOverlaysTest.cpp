// What the user sees of the plan and the edit overlays, read back from the real view's frames:
// walls against floors, the selected wall's dimension label, the selected opening's box.

#include "EditorFixture.h"

#include "building/Room.h"
#include "building/WallDoor.h"
#include "building/WallWindow.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace {

int Luminance(QRgb c)
{
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
}

bool IsLabelRed(QRgb c)
{
    return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110;
}

} // namespace

class TeminatorOverlaysTest : public EditorFixture
{
protected:
    // One frame, as the user sees it.
    QImage Picture() { return View().grabFramebuffer(); }

    QRgb PixelAt(const QImage& image, const QPointF& p) const
    {
        const qreal ratio = image.devicePixelRatio();
        return image.pixel(int(p.x() * ratio), int(p.y() * ratio));
    }

    // The window point (logical pixels) of the scene point through the current camera.
    QPointF Project(const CVector3& point)
    {
        const CCamera* camera = CScene::GetInstance()->GetCurrentCamera();
        const CVector4 clip = camera->GetProjectionMatrix()
            * (camera->GetViewMatrix() * CVector4(point.x, point.y, point.z, 1.0f));
        return QPointF((clip.x / clip.w + 1.0) / 2.0 * View().width(),
            View().height() - (clip.y / clip.w + 1.0) / 2.0 * View().height());
    }

    // A room of 600 x 400 split by a wall at x = 0.
    void BuildSplitRoom()
    {
        AddWall(-300, -200, 300, -200);
        AddWall(300, -200, 300, 200);
        AddWall(300, 200, -300, 200);
        AddWall(-300, 200, -300, -200);
        AddWall(0, -200, 0, 200);
        RebuildRooms(Model());
        ASSERT_EQ(Model().GetRooms().size(), 2u);
    }
};

// Fault: wall tops and floors were both drawn white, so the wall splitting a room disappeared in
// the plan view.
TEST_F(TeminatorOverlaysTest, WallsStandOutFromTheFloorsInPlanView)
{
    BuildSplitRoom();
    Frame();
    const QImage image = Picture();
    struct Case { const char* name; float x; float z; };
    const Case walls[] = {
        { "splitting wall", 0, 0 },
        { "outer wall", 300, 100 },
        { "corner", -300, -200 },
    };
    const int floor = Luminance(PixelAt(image, ToWindow(-150, 0)));
    for (const Case& c : walls) {
        SCOPED_TRACE(c.name);
        const int wall = Luminance(PixelAt(image, ToWindow(c.x, c.z)));
        EXPECT_GT(std::abs(floor - wall), 60) << "floor " << floor << ", wall " << wall;
    }
    // Both rooms' floors look alike.
    EXPECT_NEAR(Luminance(PixelAt(image, ToWindow(150, 0))), floor, 8);
}

// Fault: the selected wall got its red box but never its label "内墙长 … 墙宽 …": no texel of the
// label reached the frame, in plan or orbit view.
TEST_F(TeminatorOverlaysTest, SelectedWallShowsItsDimensionLabel)
{
    struct Case { const char* name; int mode; CVector3 eye; };
    const Case cases[] = {
        { "plan view", CScene::kPlanView, {} },
        { "orbit view", CScene::kOrbitView, { 0, 1100, 500 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model().Clear();
        Editor().SetMode(0);
        CScene::GetInstance()->SetViewMode(CScene::kPlanView);
        CWall* wall = AddWall(-350, 0, 350, 0);
        Frame();
        Press(100, 0);
        Release(100, 0);
        ASSERT_EQ(Model().GetSelectObject(), wall);
        if (c.mode != CScene::kPlanView) {
            CScene::GetInstance()->SetViewMode(c.mode);
            Editor().SetMode(c.mode);
            CScene::GetInstance()->GetCurrentCamera()->SetEyeLookAt(c.eye, CVector3());
        }
        Frame();
        const QImage image = Picture();

        // The label covers the wall's top: look along its middle, away from the box's edges.
        const CCamera* camera = CScene::GetInstance()->GetCurrentCamera();
        const float top = float(wall->GetHeight()) + 1.0f;
        int red = 0;
        int looked = 0;
        for (int x = -250; x <= 250; x += 2) {
            for (int z = -6; z <= 6; z += 2) {
                const CVector4 clip = camera->GetProjectionMatrix()
                                      * (camera->GetViewMatrix() * CVector4(x, top, z, 1.0f));
                const QPointF p((clip.x / clip.w + 1.0) / 2.0 * View().width(),
                    View().height() - (clip.y / clip.w + 1.0) / 2.0 * View().height());
                ++looked;
                red += IsLabelRed(PixelAt(image, p)) ? 1 : 0;
            }
        }
        EXPECT_GT(red, looked / 50) << red << " of " << looked << " points are the label's red";
    }
}

// Fault: in plan view a selected door or window showed no red box: the wall's top and the
// opening's own symbol were drawn over it.
TEST_F(TeminatorOverlaysTest, SelectedOpeningShowsItsRedBoxInPlanView)
{
    struct Case { const char* name; int kind; };
    const Case cases[] = { { "door", ObjectType::kDoor }, { "window", ObjectType::kWindow } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model().Clear();
        CWall* wall = AddWall(-300, 0, 300, 0);
        CWallOpening* opening = c.kind == ObjectType::kDoor
            ? static_cast<CWallOpening*>(wall->CreateDoor(300.0, 40.0))
            : static_cast<CWallOpening*>(wall->CreateWindow(300.0, 40.0));
        ASSERT_NE(opening, nullptr);
        opening->UpdateTransform();
        wall->BuildMesh(0, CWall::kNoTiles, 1000.0);
        Model().SelectObject(opening);
        Frame();
        const QImage image = Picture();

        // The box's red around the opening (the ground's red axis crosses it too), none over the
        // rest of the wall.
        const auto redIn = [&](float x1, float x2) {
            const QPointF a = ToWindow(x1, -20);
            const QPointF b = ToWindow(x2, 20);
            int red = 0;
            for (int x = int(std::min(a.x(), b.x())); x <= int(std::max(a.x(), b.x())); ++x) {
                for (int y = int(std::min(a.y(), b.y())); y <= int(std::max(a.y(), b.y())); ++y)
                    red += IsLabelRed(PixelAt(image, QPointF(x, y))) ? 1 : 0;
            }
            return red;
        };
        EXPECT_GT(redIn(-45, 45), 100);
        EXPECT_EQ(redIn(100, 250), 0);
    }
}

// Reported: a wall selected in the orbit view seemed to vanish, leaving a flat red outline and its
// label. The wall's faces stay drawn where it stands, inside its whole red box.
TEST_F(TeminatorOverlaysTest, SelectedWallInOrbitViewKeepsItsFacesInsideAWholeBox)
{
    CWall* wall = AddWall(-200, 0, 200, 0);
    Editor().SetMode(CScene::kOrbitView);
    CScene::GetInstance()->SetViewMode(CScene::kOrbitView);
    CScene::GetInstance()->GetCurrentCamera()->SetEyeLookAt(
        CVector3(150, 500, 800), CVector3(0, 100, 0));
    Frame();
    const QImage unselected = Picture();
    // The click selects the wall where it stands in the orbit view.
    const QPointF face = Project(CVector3(0, 150, 15));
    QMouseEvent press(QEvent::MouseButtonPress, face, View().mapToGlobal(face), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&View(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, face, View().mapToGlobal(face), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&View(), &release);
    ASSERT_EQ(Model().GetSelectObject(), wall);
    Frame();
    const QImage selected = Picture();

    // The wall's front face still shows where it stands, as it did before the click.
    int faceKept = 0;
    int faceLooked = 0;
    for (int x = -150; x <= 150; x += 10) {
        for (int y = 40; y <= 260; y += 20) {
            const QPointF p = Project(CVector3(float(x), float(y), 15.0f));
            ++faceLooked;
            const QRgb before = PixelAt(unselected, p);
            const QRgb after = PixelAt(selected, p);
            faceKept += std::abs(Luminance(before) - Luminance(after)) <= 8 && !IsLabelRed(after);
        }
    }
    EXPECT_GT(faceKept, faceLooked * 9 / 10) << faceKept << " of " << faceLooked;

    // The box runs along the wall's foot and up its front corners, not only round its top.
    const auto redNear = [&](const CVector3& point) {
        const QPointF p = Project(point);
        for (int dx = -2; dx <= 2; ++dx) {
            for (int dy = -2; dy <= 2; ++dy) {
                if (IsLabelRed(PixelAt(selected, p + QPointF(dx, dy))))
                    return true;
            }
        }
        return false;
    };
    struct Edge
    {
        const char* name;
        CVector3 from;
        CVector3 to;
    };
    const Edge edges[] = {
        { "foot", { -180, 0, 15 }, { 180, 0, 15 } },
        { "left corner", { -200, 20, 15 }, { -200, 280, 15 } },
        { "right corner", { 200, 20, 15 }, { 200, 280, 15 } },
    };
    for (const Edge& edge : edges) {
        SCOPED_TRACE(edge.name);
        int red = 0;
        const int steps = 20;
        for (int i = 0; i <= steps; ++i) {
            const float t = float(i) / steps;
            red += redNear(edge.from + (edge.to - edge.from) * t) ? 1 : 0;
        }
        EXPECT_GT(red, steps * 8 / 10) << red << " of " << steps + 1;
    }
}

// Fault: the plan label of a 30 cm wall could not be read: its text was cut off along both long
// edges of the label. Whole glyphs leave the rows just inside those edges nearly free of red.
TEST_F(TeminatorOverlaysTest, ThinWallPlanLabelShowsWholeGlyphs)
{
    CWall* wall = AddWall(-250, 0, 250, 0);
    ASSERT_EQ(wall->GetHalfThickness(), 15);
    Model().SelectObject(wall);
    Frame();
    const QImage image = Picture();
    const qreal ratio = image.devicePixelRatio();
    // The label lies over the wall's top, from z = -15 to z = 15; the box's red line runs along
    // each edge. Cut glyphs fill the rows one or two units inside those lines.
    const auto redShare = [&](float z) {
        int red = 0;
        int looked = 0;
        for (int x = -180; x <= 180; ++x) {
            const QPointF p = ToWindow(float(x), z);
            ++looked;
            red += IsLabelRed(image.pixel(int(p.x() * ratio), int(p.y() * ratio))) ? 1 : 0;
        }
        return double(red) / looked;
    };
    const double middle = redShare(0.0f);
    EXPECT_GT(middle, 0.05) << "no text in the label's middle";
    for (const float z : { -14.0f, -13.0f, 13.0f, 14.0f }) {
        SCOPED_TRACE(z);
        EXPECT_LT(redShare(z), 0.01);
    }
}
