// What lies under the mouse: GL selection picks of chosen kinds of plan element under
// hierarchical names, the world point under the cursor from the last frame's depth, and the
// selection of walls, doors, windows and room floors by a left click.

#include "editing/Teminator.h"

#include "building/DataModel.h"
#include "building/Floor.h"
#include "building/Room.h"
#include "building/WallDoor.h"
#include "building/WallWindow.h"
#include "core/GLQt.h"
#include "core/PlanGeometry.h"
#include "editing/ObjectPickerSlot.h"
#include "editing/PickMath.h"
#include "render/Camera.h"
#include "render/ImidientlyRS.h"
#include "render/Scene.h"

#pragma push_macro("__GLEW_H__")
#undef __GLEW_H__
#include <QOpenGLWidget>
#pragma pop_macro("__GLEW_H__")

#include <algorithm>
#include <vector>

namespace {

// Width and height in pixels of the pick region that gluPickMatrix centres on the cursor, so a hit
// counts anywhere in a 4 by 4 pixel square.
constexpr double kPickBox = 4.0;
// The only name pushed around furniture geometry; unlike the plan elements it carries no
// ObjectType::kBuilding prefix and no index of its own.
constexpr GLuint kFurniturePickName = 119;
// How far, in plan units along each axis, the plane in PickFloorPoint is stretched past the
// default floor's corners, so the eye's ray still meets it far outside the floor.
constexpr double kFloorReach = 100000.0;
// World height of that plane.
constexpr float kFloorPlaneHeight = -1.0f;

// Bounds-checked lookup for indices taken from pick names. A negative name converted to unsigned
// becomes huge, so it also gives null rather than reading past the list.
template <typename T> T* At(const std::vector<T*>& list, unsigned index)
{
    return index < list.size() ? list[index] : nullptr;
}

} // namespace

// Sets the viewport to the window's size in device pixels and loads the current camera's
// projection and view. For example, 800 by 600 at ratio 1.5 gives 1200 by 900. With no camera both
// matrices stay identity, and with no window the viewport is left as it was.
void CTeminator::LoadCameraMatrices()
{
    CCamera* camera = CScene::GetInstance()->GetCurrentCamera();
    if (m_pWindow) {
        const qreal ratio = m_pWindow->devicePixelRatioF();
        glViewport(0, 0, int(m_pWindow->width() * ratio), int(m_pWindow->height() * ratio));
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (camera)
        glMultMatrixf(camera->GetProjectionMatrix());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (camera)
        glMultMatrixf(camera->GetViewMatrix());
}

// Returns how many names the hit chosen by ParsePickHits carries, copying at most kMaxPickNames
// into names, which must hold that many. Returns -1 with no window, camera, context or hit. When
// point is given it is filled by unprojecting the depth under the cursor.
int CTeminator::PickAt(int x, int y, int* names, CVector3* point, unsigned mask)
{
    CCamera* camera = CScene::GetInstance()->GetCurrentCamera();
    if (!m_pWindow || !camera)
        return -1;
    // The window's context must be current before any GL call, and making it current can fail, so
    // the context is checked afterwards.
    MakeWindowCurrent();
    if (!QOpenGLContext::currentContext())
        return -1;
    const qreal ratio = m_pWindow->devicePixelRatioF();
    const GLint viewport[4]
        = { 0, 0, int(m_pWindow->width() * ratio), int(m_pWindow->height() * ratio) };

    PickHit hit;
    PickParse result = PickParse::Nothing;
    // A buffer too small for the hits is a reason to look again, not a miss.
    for (int size = kPickBufferSize; size <= kMaxPickBufferSize; size *= 4) {
        // Each attempt gets a fresh zeroed buffer and redraws the whole masked scene; the size
        // grows fourfold until kMaxPickBufferSize.
        std::vector<GLuint> buffer(size_t(size), 0u);
        // GL requires the select buffer to be set before entering GL_SELECT mode.
        glSelectBuffer(size, buffer.data());
        glRenderMode(GL_SELECT);
        // Empties the name stack so the Draw*ForPick pushes start at depth zero.
        glInitNames();
        // Restores lighting, viewport and matrix mode at the pop below, so the next normal frame
        // is unaffected.
        glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
        glDisable(GL_LIGHTING);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        // GL window rows count from the bottom, hence the flip of y. The pick matrix goes in
        // before the camera projection, so it narrows the camera's frustum to the kPickBox square.
        gluPickMatrix(x, viewport[3] - y, kPickBox, kPickBox, const_cast<GLint*>(viewport));
        glMultMatrixf(camera->GetProjectionMatrix());
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glMultMatrixf(camera->GetViewMatrix());
        DrawByFlags(mask);
        glFlush();
        // Leaving select mode returns the hit count, or a negative value if the buffer overflowed;
        // ParsePickHits turns the latter into Overflow.
        const int hits = glRenderMode(GL_RENDER);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopAttrib();
        result = ParsePickHits(buffer.data(), size, hits, hit);
        if (result != PickParse::Overflow)
            break;
    }
    // Reaching kMaxPickBufferSize while still overflowing counts as a miss here.
    if (result != PickParse::Hit)
        return -1;

    const int count = std::min<int>(int(hit.names.size()), kMaxPickNames);
    for (int i = 0; i < count; ++i)
        names[i] = int(hit.names[size_t(i)]);

    if (point) {
        // Row index from the bottom. Rows run 0 to height-1, so for a height of 900, cursor y 0
        // gives row 899.
        const int glY = viewport[3] - 1 - y;
        const float depth = m_depthReader.ReadDepth(m_pWindow, x, glY);
        double model[16];
        double projection[16];
        // The camera matrices are floats while gluUnProject takes doubles, so they are copied
        // element by element.
        for (int i = 0; i < 16; ++i) {
            model[i] = camera->GetViewMatrix()[i];
            projection[i] = camera->GetProjectionMatrix()[i];
        }
        double wx = 0.0;
        double wy = 0.0;
        double wz = 0.0;
        // Uses the same viewport and camera matrices as the pick, so the depth at the cursor maps
        // back to the world point drawn there.
        gluUnProject(
            double(x), double(glY), double(depth), model, projection, viewport, &wx, &wy, &wz);
        *point = CVector3(float(wx), float(wy), float(wz));
    }
    return count;
}

// Each set bit adds one kind of element to the same select pass, so several kinds compete in one
// hit list.
void CTeminator::DrawByFlags(unsigned mask)
{
    if (mask & PickMask::kWindows)
        DrawWindowsForPick();
    if (mask & PickMask::kDoors)
        DrawDoorsForPick();
    if (mask & PickMask::kWalls)
        DrawWallsForPick();
    if (mask & PickMask::kFloors)
        DrawFloorsForPick();
    if (mask & PickMask::kRooms)
        DrawRoomsForPick();
    if (mask & PickMask::kGround)
        m_basePanel.DrawPickQuad();
    if (mask & PickMask::kFurniture)
        DrawFurnitureForPick();
}

// Names each window as kBuilding, kWindow, wall index, then the names the wall pushes itself;
// IsSelectedOpeningAt reads the fourth as the opening index. Null walls are skipped but keep their
// index, so the third name is always a position in GetWalls().
void CTeminator::DrawWindowsForPick()
{
    if (!g_pDataModel)
        return;
    const std::vector<CWall*>& walls = g_pDataModel->GetWalls();
    glPushName(ObjectType::kBuilding);
    glPushName(ObjectType::kWindow);
    for (size_t i = 0; i < walls.size(); ++i) {
        if (!walls[i])
            continue;
        glPushName(GLuint(i));
        walls[i]->DrawWindowsForPick();
        glPopName();
    }
    glPopName();
    glPopName();
}

// Same naming as the windows, with kDoor as the second name.
void CTeminator::DrawDoorsForPick()
{
    if (!g_pDataModel)
        return;
    const std::vector<CWall*>& walls = g_pDataModel->GetWalls();
    glPushName(ObjectType::kBuilding);
    glPushName(ObjectType::kDoor);
    for (size_t i = 0; i < walls.size(); ++i) {
        if (!walls[i])
            continue;
        glPushName(GLuint(i));
        walls[i]->DrawDoorsForPick();
        glPopName();
    }
    glPopName();
    glPopName();
}

// Names walls as kBuilding, kWall, wall index. While an opening drag is on and a door or window is
// selected, walls are picked against DrawBox geometry instead of Draw.
void CTeminator::DrawWallsForPick()
{
    if (!g_pDataModel)
        return;
    const std::vector<CWall*>& walls = g_pDataModel->GetWalls();
    const CHomeObject* selected = g_pDataModel->GetSelectObject();
    const bool openingSelected = selected && selected->GetType() == ObjectType::kBuilding
        && (selected->GetSubType() == ObjectType::kDoor
            || selected->GetSubType() == ObjectType::kWindow);
    const bool solid = m_bOpeningDrag && openingSelected;
    glPushName(ObjectType::kBuilding);
    glPushName(ObjectType::kWall);
    for (size_t i = 0; i < walls.size(); ++i) {
        if (!walls[i])
            continue;
        glPushName(GLuint(i));
        if (solid)
            walls[i]->DrawBox();
        else
            walls[i]->Draw();
        glPopName();
    }
    glPopName();
    glPopName();
}

void CTeminator::DrawFloorsForPick()
{
    if (!g_pDataModel)
        return;
    glPushName(ObjectType::kBuilding);
    glPushName(ObjectType::kFloor);
    // Mode 0 names only the default floor, as kDefaultFloorIndex. Mode 1 names room floors that
    // have a texture name. Any other mode names every non-null room floor, indexed by its position
    // in GetRoomFloors().
    if (m_nFloorPickMode == 0) {
        if (CFloor* floor = g_pDataModel->GetDefaultFloor()) {
            glPushName(kDefaultFloorIndex);
            floor->Draw();
            glPopName();
        }
    } else {
        const std::vector<CFloor*>& floors = g_pDataModel->GetRoomFloors();
        for (size_t i = 0; i < floors.size(); ++i) {
            CFloor* floor = floors[i];
            if (!floor || (m_nFloorPickMode == 1 && floor->GetTextureName().isEmpty()))
                continue;
            glPushName(GLuint(i));
            floor->DrawTriangles();
            glPopName();
        }
    }
    glPopName();
    glPopName();
}

// Names rooms as kBuilding, kRoom, room index. OnSelectionPress reads a fourth name under the
// index as either kRoomFloorPickName or an edge index.
void CTeminator::DrawRoomsForPick()
{
    if (!g_pDataModel)
        return;
    const std::vector<CRoom*>& rooms = g_pDataModel->GetRooms();
    glPushName(ObjectType::kBuilding);
    glPushName(ObjectType::kRoom);
    for (size_t i = 0; i < rooms.size(); ++i) {
        // A room draws its floor triangles, which it needs.
        if (!rooms[i] || !rooms[i]->GetFloor())
            continue;
        glPushName(GLuint(i));
        rooms[i]->Draw();
        glPopName();
    }
    glPopName();
    glPopName();
}

// Callers tell furniture hits from plan elements only by this first name; a hit gives no way to
// know which piece was struck.
void CTeminator::DrawFurnitureForPick()
{
    glPushName(kFurniturePickName);
    for (CObject* object : CScene::GetInstance()->GetObjects()) {
        if (object && object->GetType() == ObjectType::kFurniture)
            CImidientlyRS::DrawObjectGeometry(*object);
    }
    glPopName();
}

// Returns PickAt's name count; point gets the world position on the ground quad under the cursor.
int CTeminator::PickGroundPoint(int x, int y, CVector3& point)
{
    int names[kMaxPickNames] = {};
    return PickAt(x, y, names, &point, PickMask::kGround);
}

// Returns the wall's index in GetWalls(), or -1. Furniture is drawn in the same pass, so when the
// chosen hit is furniture the name checks fail and the result is -1.
int CTeminator::PickWall(int x, int y, CVector3& point)
{
    int names[kMaxPickNames] = {};
    const int count = PickAt(x, y, names, &point, PickMask::kWalls | PickMask::kFurniture);
    if (count < 3 || names[0] != ObjectType::kBuilding || names[1] != ObjectType::kWall)
        return -1;
    return names[2];
}

// The index follows DrawFloorsForPick's mode: kDefaultFloorIndex in mode 0, otherwise a position
// in GetRoomFloors().
int CTeminator::PickFloor(int x, int y, CVector3& point)
{
    int names[kMaxPickNames] = {};
    const int count = PickAt(x, y, names, &point, PickMask::kFloors);
    if (count < 3 || names[0] != ObjectType::kBuilding || names[1] != ObjectType::kFloor)
        return -1;
    return names[2];
}

// True only when the door or window under the cursor is the very object selected. Both kinds
// resolve through the wall's opening list, so the second name is not checked.
bool CTeminator::IsSelectedOpeningAt(int x, int y)
{
    if (!g_pDataModel || !g_pDataModel->GetSelectObject())
        return false;
    int names[kMaxPickNames] = {};
    const int count = PickAt(x, y, names, nullptr, PickMask::kWindows | PickMask::kDoors);
    if (count < 4 || names[0] != ObjectType::kBuilding)
        return false;
    CWall* wall = At(g_pDataModel->GetWalls(), unsigned(names[2]));
    if (!wall || names[3] < 0 || names[3] >= wall->GetOpeningCount())
        return false;
    return wall->GetOpening(names[3]) == g_pDataModel->GetSelectObject();
}

// In view mode 0 this is a ground pick with y forced to 0. Otherwise the floor pick supplies a
// point on the cursor ray, and the ray from the eye through it is met with a wide plane at
// kFloorPlaneHeight. The count returned is the floor pick's, but -1 when there is no floor, no
// camera or no crossing.
int CTeminator::PickFloorPoint(int x, int y, CVector3& point)
{
    if (m_nViewMode == 0) {
        const int n = PickGroundPoint(x, y, point);
        point.y = 0.0f;
        return n;
    }
    CVector3 picked;
    const int n = PickFloor(x, y, picked);
    CFloor* floor = g_pDataModel ? g_pDataModel->GetDefaultFloor() : nullptr;
    CCamera* camera = CScene::GetInstance()->GetCurrentCamera();
    if (!floor || !camera)
        return -1;
    // Corners are plan points, with plan y becoming world z. For example, with c[0]=(0,0),
    // c[1]=(0,1000) and c[3]=(1000,0), first is (-100000,-1,-100000), second is
    // (-100000,-1,101000) and fourth is (101000,-1,-100000).
    CPlanPoint c[4];
    floor->GetCorners(c);
    const CVector3 first(
        float(c[0].x - kFloorReach), kFloorPlaneHeight, float(c[0].y - kFloorReach));
    const CVector3 second(
        float(c[1].x - kFloorReach), kFloorPlaneHeight, float(c[1].y + kFloorReach));
    const CVector3 fourth(
        float(c[3].x + kFloorReach), kFloorPlaneHeight, float(c[3].y - kFloorReach));
    const CVector3 eye = camera->GetEye();
    const CVector3 dir(picked.x - eye.x, picked.y - eye.y, picked.z - eye.z);
    const CVector3 e1(second.x - first.x, second.y - first.y, second.z - first.z);
    const CVector3 e2(fourth.x - first.x, fourth.y - first.y, fourth.z - first.z);
    CVector3 crossing;
    if (!RayHitsParallelogram(eye, dir, first, e1, e2, crossing))
        return -1;
    point = crossing;
    return n;
}

// Forwards to the free function with the current eye; -1 when the wall or the camera is missing.
int CTeminator::FindHitWallFace(CWall* wall, const CVector3& point, CVector3& hit) const
{
    CCamera* camera = CScene::GetInstance()->GetCurrentCamera();
    if (!wall || !camera)
        return -1;
    return ::FindHitWallFace(*wall, camera->GetEye(), point, hit);
}

// Works in plan coordinates. It extends the ray from the eye through point until it crosses the
// wall's centre segment, and writes that crossing truncated to integers. Returns false with no
// camera, an invalid wall index, or no crossing ahead of the eye within the segment.
bool CTeminator::ProjectEyeRayOnWall(
    CPlanPoint& planPoint, int wallIndex, const CVector3& point) const
{
    CCamera* camera = CScene::GetInstance()->GetCurrentCamera();
    CWall* wall = g_pDataModel && wallIndex >= 0 ? At(g_pDataModel->GetWalls(), unsigned(wallIndex))
                                                 : nullptr;
    if (!camera || !wall)
        return false;
    const CPlanPoint e = RoundToPlanPoint(camera->GetEye());
    const CPlanPoint p = RoundToPlanPoint(point);
    if (e == p) {
        // Looking straight down: the point lies on the wall already.
        planPoint = p;
        return true;
    }
    PlanSegment eyeRay;
    PlanSegment centre;
    SegmentFromPoints(e.x, e.y, p.x, p.y, eyeRay);
    SegmentFromPoints(
        wall->GetStart().x, wall->GetStart().y, wall->GetEnd().x, wall->GetEnd().y, centre);
    PlanVector crossing;
    double t1 = kNoCrossing;
    double t2 = kNoCrossing;
    // t1 is the position along the eye's ray and t2 the position along the wall, with 0 at its
    // start and 1 at its end.
    IntersectSegments(eyeRay, centre, crossing, t1, t2);
    // The point under the cursor lies on the wall's face, short of its centre line: the eye's
    // ray goes on through it to the centre.
    if (t1 < 0.0 || t2 < 0.0 || t2 > 1.0)
        return false;
    planPoint = CPlanPoint(int(crossing.x), int(crossing.y));
    return true;
}

// Only walls, doors and windows of the building update a box; other objects leave both boxes as
// they were.
void CTeminator::UpdateSelectionBox(CHomeObject* object)
{
    if (!object || object->GetType() != ObjectType::kBuilding)
        return;
    switch (object->GetSubType()) {
    case ObjectType::kWall: {
        auto* wall = static_cast<CWall*>(object);
        CPlanPoint corners[4];
        wall->GetCorners(corners);
        double dx = 0.0;
        double dz = 0.0;
        wall->GetDirection(dx, dz);
        CPlanPoint quad[4];
        // The quad spans the full thickness, twice the half thickness. Corner i is the bottom at
        // height 0, and corner i+4 sits above it at the wall height plus 1.
        GetWallLabelQuad(corners, dx, dz, 2.0 * wall->GetHalfThickness(), quad);
        const double top = wall->GetHeight() + 1.0;
        for (int i = 0; i < 4; ++i) {
            m_wallBox[i] = CVertex3(quad[i].x, 0.0, quad[i].y);
            m_wallBox[i + 4] = CVertex3(quad[i].x, top, quad[i].y);
        }
        break;
    }
    case ObjectType::kDoor:
    case ObjectType::kWindow: {
        auto* opening = static_cast<CWallOpening*>(object);
        const CVector3 position = static_cast<CObject*>(opening)->GetPosition();
        const CVector3 scale = opening->GetScale();
        // Position x and z become the box's plan position; scale x is the opening's length and
        // scale y its height, and the wall's full thickness gives the width.
        m_selectionBox.SetPosition(position.x, position.z);
        m_selectionBox.SetHeight(scale.y);
        m_selectionBox.SetLength(scale.x);
        m_selectionBox.SetWidth(2.0 * opening->GetWallHalfThickness());
        m_selectionBox.SetAngle(-opening->GetAngle());
        // Doors sit at a fixed elevation of 1.0, while windows use their own sill elevation.
        if (object->GetSubType() == ObjectType::kDoor)
            m_selectionBox.SetElevation(1.0);
        else
            m_selectionBox.SetElevation(static_cast<CWallWindow*>(object)->GetElevation());
        break;
    }
    default:
        break;
    }
}

// Returns true when a plan element gets selected. A miss, or a hit outside the building, clears
// the selection. A building hit whose names resolve to nothing returns false and leaves the old
// selection in place. While a texture is copied, rooms replace doors and windows as targets.
bool CTeminator::OnSelectionPress(int x, int y)
{
    if (!g_pDataModel)
        return false;
    CDataModel& model = *g_pDataModel;
    const bool pasting = model.m_nCopiedTexture != 0;
    const unsigned mask = pasting
        ? (PickMask::kFurniture | PickMask::kWalls | PickMask::kRooms)
        : (PickMask::kDoors | PickMask::kWindows | PickMask::kFurniture | PickMask::kWalls);
    int names[kMaxPickNames] = {};
    CVector3 point;
    int count = -1;
    // From above a wall's top hides its doors and windows, whose symbols the plan draws over
    // it: there a door or window under the cursor wins over its wall.
    if (m_nViewMode == 0 && !pasting)
        count = PickAt(x, y, names, &point, PickMask::kDoors | PickMask::kWindows);
    // Runs when the opening-only pass found nothing, and always in other view modes or while
    // pasting.
    if (count < 1)
        count = PickAt(x, y, names, &point, mask);
    if (count < 1 || names[0] != ObjectType::kBuilding) {
        model.SelectObject(nullptr);
        return false;
    }
    const std::vector<CWall*>& walls = model.GetWalls();
    CHomeObject* element = nullptr;
    // A hit with a single name has no kind, so none of the branches below match.
    const int kind = count >= 2 ? names[1] : -1;
    if (kind == ObjectType::kWall && count >= 3) {
        element = At(walls, unsigned(names[2]));
    } else if ((kind == ObjectType::kDoor || kind == ObjectType::kWindow) && count >= 4
        && !pasting) {
        CWall* wall = At(walls, unsigned(names[2]));
        if (wall && names[3] >= 0 && names[3] < wall->GetOpeningCount())
            element = wall->GetOpening(names[3]);
    } else if (kind == ObjectType::kRoom && count >= 4 && pasting) {
        CRoom* room = At(model.GetRooms(), unsigned(names[2]));
        if (!room)
            return false;
        // The floor case returns early, so no selection box is built for it.
        if (names[3] == ObjectType::kRoomFloorPickName) {
            if (!room->GetFloor())
                return false;
            model.SelectObject(room->GetFloor());
            CScene::GetInstance()->SetSelectedObject(nullptr);
            if (IObjectPicker* picker = GetObjectPicker())
                picker->Reset();
            return true;
        }
        // An edge without a wall under it, or past the outline, selects nothing.
        element = At(room->GetRelatedWalls(), unsigned(names[3]));
    }
    if (!element)
        return false;
    model.SelectObject(element);
    // Clears the scene's own selection and resets the picker, so that only the plan element stays
    // selected.
    CScene::GetInstance()->SetSelectedObject(nullptr);
    if (IObjectPicker* picker = GetObjectPicker())
        picker->Reset();
    UpdateSelectionBox(element);
    return true;
}
