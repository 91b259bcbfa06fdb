// The edit overlays drawn over the scene every frame: ground panel, rubber band with its length,
// distances from the cursor to the walls, snap highlight, selection box with the wall's
// dimension label, door and window symbols; and the recorded wall actions carried out.

#include "editing/Teminator.h"

#include "building/DataModel.h"
#include "building/Room.h"
#include "building/WallDoor.h"
#include "building/WallWindow.h"
#include "core/GLQt.h"
#include "core/PlanGeometry.h"
#include "editing/PickMath.h"
#include "editing/WallLabel.h"

#pragma push_macro("__GLEW_H__")
#undef __GLEW_H__
#include <QOpenGLWidget>
#pragma pop_macro("__GLEW_H__")

#include <cstdio>

namespace {

// Height at which the rubber band and the cursor distance lines are drawn, as the y of each dotted
// line's two vertices and of the length label's anchor.
constexpr int kOverlayHeight = 5;
constexpr GLushort kDotted = 0x0F0F;
// Starting value of the nearest distance in FindWallAlongRay: any wall hit that measures less
// replaces it, so a ray that meets no wall leaves found false.
constexpr long long kFarAway = 2000000000LL;
// A crossing must lie more than this far ahead of the cursor along the ray, so a wall passing
// through the cursor itself is not taken as the wall it points at.
constexpr double kAhead = 0.99;
constexpr int kRubberBandFontSize = 13;
constexpr int kDistanceFontSize = 12;
// Lit from straight above, wall tops and floors are both white: the plan shows the tops in grey.
constexpr float kWallTopGrey = 0.4f;
// Raises the grey tops above the wall's own height, so under the enabled depth test they are drawn
// over the wall rather than at the same depth as its upper face.
constexpr float kWallTopLift = 0.5f;

// The twelve edges of a box over eight corners: 0 to 3 form one face, 4 to 7 the opposite one, and
// the last four pairs join them corner to corner.
const int kBoxEdges[12][2] = {
    { 0, 1 },
    { 1, 2 },
    { 2, 3 },
    { 3, 0 },
    { 4, 5 },
    { 5, 6 },
    { 6, 7 },
    { 7, 4 },
    { 0, 4 },
    { 1, 5 },
    { 2, 6 },
    { 3, 7 },
};

QFont LabelFont(int size)
{
    return QFont(QStringLiteral("Times"), size, QFont::Bold);
}

// Plan points carry the world z in their y, so y here is the height; stippling is switched off
// again after the line, leaving later lines solid.
void DottedLine(int x1, int z1, int x2, int z2, int y)
{
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, kDotted);
    glBegin(GL_LINES);
    glVertex3i(x1, y, z1);
    glVertex3i(x2, y, z2);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
}

// A closed loop through the four corners at height y, with each plan point's y used as the world
// z.
void Outline(const CPlanPoint c[4], int y)
{
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < 4; ++i)
        glVertex3i(c[i].x, y, c[i].y);
    glEnd();
}

} // namespace

// Saves every attribute and both matrices before loading the camera, then restores them in reverse
// order at the end, so the overlays leave no state behind for the scene drawing.
void CTeminator::Draw(QOpenGLWidget* widget)
{
    if (!g_pDataModel)
        return;
    CDataModel& model = *g_pDataModel;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    LoadCameraMatrices();

    // Pointers the controller keeps may have gone with a change it did not make.
    if (m_pSnapWall && !IsDocumentWall(m_pSnapWall))
        ForgetSnap();

    const bool plan = m_nViewMode == 0;
    if (plan) {
        // The underlay settings are copied from the controller into a fresh state each frame, so a
        // change to any of them shows at the next draw.
        UnderlayState underlay;
        underlay.file = m_strBackgroundFile;
        underlay.hidden = m_bUnderlayHidden;
        underlay.scale = m_dUnderlayScale;
        underlay.offsetX = m_ptUnderlayOffset.x();
        underlay.offsetZ = m_ptUnderlayOffset.y();
        m_basePanel.Draw(widget, underlay);
        DrawWallTops();
    }
    if (plan && m_bRubberBand)
        DrawRubberBandLength();
    if (IsDrawingWalls()) {
        DrawCursorDistances();
        DrawSnapHighlight();
    }

    // A selected wall gets a red box and its dimension label; a door or window outside plan view
    // gets its box outline here, while in plan view that outline waits until after the symbols.
    CHomeObject* selected = model.GetSelectObject();
    bool openingSelected = false;
    if (selected && selected->GetType() == ObjectType::kBuilding) {
        switch (selected->GetSubType()) {
        case ObjectType::kWall:
            // Rebuilt every frame so the box follows the selected object's current geometry after
            // any edit.
            UpdateSelectionBox(selected);
            DrawWallBox();
            DrawWallLabel(*static_cast<CWall*>(selected));
            break;
        case ObjectType::kDoor:
        case ObjectType::kWindow:
            UpdateSelectionBox(selected);
            openingSelected = true;
            if (!plan)
                m_selectionBox.DrawOutline();
            break;
        default:
            break;
        }
    }

    if (plan) {
        DrawOpeningSymbols();
        // From above the wall's top and the opening's own symbol would hide its box.
        if (openingSelected) {
            glPushAttrib(GL_ENABLE_BIT);
            glDisable(GL_DEPTH_TEST);
            m_selectionBox.DrawOutline();
            glPopAttrib();
        }
    }

    if (IsDrawingWalls()) {
        // Wall actions recorded by the mouse handlers are carried out here with this frame's
        // camera loaded, in the order press, rubber band update, release, so a wall is begun
        // before it is stretched or finished.
        if (m_bPressPending)
            BeginWall(m_press.world);
        if (m_bRubberBand)
            UpdateRubberBand(m_drag.world, m_drag.modifiers);
        if (m_bReleasePending)
            FinishWall(m_drag.world, m_drag.modifiers);
    }

    // Room floors go into the depth buffer only, so the point under the cursor lies on them.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    for (CRoom* room : model.GetRooms()) {
        if (room && room->GetFloor())
            room->DrawHighlight();
    }
    // Without restoring the mask, everything drawn after this frame's floors would write no
    // colour.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

// All walls go into one quad batch: four corners each, at the wall's height plus the lift; walls
// of zero or negative length add nothing.
void CTeminator::DrawWallTops() const
{
    if (!g_pDataModel)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glColor3f(kWallTopGrey, kWallTopGrey, kWallTopGrey);
    glBegin(GL_QUADS);
    for (const CWall* wall : g_pDataModel->GetWalls()) {
        if (!wall || wall->GetLength() <= 0.0)
            continue;
        CPlanPoint c[4];
        wall->GetCorners(c);
        const float y = float(wall->GetHeight()) + kWallTopLift;
        for (const CPlanPoint& corner : c)
            glVertex3f(float(corner.x), y, float(corner.y));
    }
    glEnd();
    glPopAttrib();
}

void CTeminator::DrawWallBox() const
{
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor3f(1.0f, 0.0f, 0.0f);
    // Each of the twelve edges adds two vertices, so the batch holds 24 vertices forming 12
    // separate red lines.
    glBegin(GL_LINES);
    for (const auto& edge : kBoxEdges) {
        for (int corner : edge)
            glVertex3d(m_wallBox[corner].x, m_wallBox[corner].y, m_wallBox[corner].z);
    }
    glEnd();
    glPopAttrib();
}

// The texture is deleted only while the context it was made in is current; otherwise its name is
// just forgotten, and the cache is reset in both cases.
void CTeminator::ReleaseLabelTexture()
{
    if (m_label.texture && m_label.context && QOpenGLContext::currentContext() == m_label.context)
        glDeleteTextures(1, &m_label.texture);
    m_label = LabelCache();
}

// The label sits one unit above the wall's top on the quad worked out from its corners and
// direction; its texture is reused until the wall, its length, its half thickness or the current
// context changes.
void CTeminator::DrawWallLabel(CWall& wall)
{
    CPlanPoint corners[4];
    wall.GetCorners(corners);
    double dx = 0.0;
    double dz = 0.0;
    wall.GetDirection(dx, dz);
    const double height = wall.GetHeight() + 1.0;
    const double thickness = 2.0 * wall.GetHalfThickness();
    CPlanPoint quad[4];
    GetWallLabelQuad(corners, dx, dz, thickness, quad);

    QOpenGLContext* context = QOpenGLContext::currentContext();
    const bool cached = m_label.texture && m_label.wall == &wall
        && m_label.length == wall.GetLength()
        && m_label.halfThickness == double(wall.GetHalfThickness()) && m_label.context == context;
    if (!cached) {
        ReleaseLabelTexture();
        m_label.wall = &wall;
        m_label.length = wall.GetLength();
        m_label.halfThickness = wall.GetHalfThickness();
        m_label.context = context;
        const QString text = WallLabelText(wall.GetLength(), wall.GetHalfThickness());
        const QImage image
            = RenderWallLabelImage(text, WallLabelImageSize(wall.GetLength(), thickness));
        // A null picture is only reported; the upload is still tried, and the texture test below
        // skips drawing when no texture results.
        if (image.isNull()) {
            std::printf("editing: no label picture for a wall of length %.1f\n", wall.GetLength());
            std::fflush(stdout);
        }
        m_label.texture = UploadImageTexture(image);
    }
    if (!m_label.texture)
        return;

    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    // The quad's winding depends on the wall's direction; it is shown whichever way it turns.
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_label.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const double y = height;
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3d(quad[0].x, y, quad[0].y);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3d(quad[1].x, y, quad[1].y);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3d(quad[2].x, y, quad[2].y);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3d(quad[3].x, y, quad[3].y);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopAttrib();
}

void CTeminator::DrawRubberBandLength()
{
    // Bands shorter than kMinLabelledBand get neither the dotted line nor the length label.
    if (m_pTemplateWall->GetLength() < kMinLabelledBand)
        return;
    const CPlanPoint& s = m_pTemplateWall->GetStart();
    const CPlanPoint& e = m_pTemplateWall->GetEnd();
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    DottedLine(s.x, s.y, e.x, e.y, kOverlayHeight);
    // The label sits at the band's midpoint, rounded by integer division: a band from x 0 to x 301
    // puts it at x 150.
    const CVector3 at(float((s.x + e.x) / 2), float(kOverlayHeight), float((s.y + e.y) / 2));
    m_textCache.DrawTextAt(at, RubberBandLengthText(m_pTemplateWall->GetLength()),
        LabelFont(kRubberBandFontSize), QColor(0, 255, 0));
    glPopAttrib();
}

void CTeminator::DrawCursorDistances()
{
    // One ray along each plan axis from the cursor; each ray draws at most one distance line.
    static const int directions[4][2] = { { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } };
    for (const auto& d : directions) {
        CPlanPoint hit;
        if (FindWallAlongRay(hit, m_ptCursor, d[0], d[1]))
            DrawDistance(m_ptCursor.x, m_ptCursor.y, hit.x, hit.y);
    }
}

// For each wall of positive length, the wall's line is crossed with the ray; t, the parameter
// along the wall's direction from its start, must lie within the wall's length, and the crossing
// must lie ahead of the cursor.
bool CTeminator::FindWallAlongRay(CPlanPoint& out, const CPlanPoint& origin, int dx, int dz) const
{
    if (!g_pDataModel)
        return false;
    long long best = kFarAway;
    bool found = false;
    const PlanVector o { double(origin.x), double(origin.y) };
    const PlanVector dir { double(dx), double(dz) };
    for (const CWall* wall : g_pDataModel->GetWalls()) {
        if (!wall || wall->GetLength() <= 0.0)
            continue;
        PlanVector d;
        wall->GetDirection(d.x, d.y);
        const PlanVector s { double(wall->GetStart().x), double(wall->GetStart().y) };
        PlanVector crossing;
        double t = 0.0;
        if (!IntersectLines(s, d, o, dir, crossing, t))
            continue;
        if (t < 0.0 || t > wall->GetLength())
            continue;
        // With an axis direction this product is the distance travelled along the ray: cursor at x
        // 100, ray (1, 0), crossing at x 100 gives 0, which is not above 0.99, so that wall is
        // skipped.
        if ((crossing.x - o.x) * dir.x + (crossing.y - o.y) * dir.y <= kAhead)
            continue;
        const CPlanPoint c(int(crossing.x), int(crossing.y));
        const long long distance = (long long)PointDistance(c.x, c.y, origin.x, origin.y);
        // A wall at exactly the best distance so far is skipped, so of equally near walls the
        // first in the model's order wins.
        if (distance >= best)
            continue;
        best = distance;
        out = c;
        found = true;
    }
    return found;
}

void CTeminator::DrawDistance(int x1, int z1, int x2, int z2)
{
    // The line is shown only if ShowDistanceLine accepts the millimetres for the template wall's
    // half thickness; the label also needs ShowDistanceLabel to accept them.
    const int mm = DistanceMillimetres(x1, z1, x2, z2);
    if (!ShowDistanceLine(mm, m_pTemplateWall->GetHalfThickness()))
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    DottedLine(x1, z1, x2, z2, kOverlayHeight);
    if (ShowDistanceLabel(mm)) {
        // The label is placed three quarters of the way toward the wall: from x 0 to a hit at x
        // 400 it lands at x 300.
        const CVector3 at(
            float((x1 + 3 * x2) / 4), float(kOverlayHeight), float((z1 + 3 * z2) / 4));
        m_textCache.DrawTextAt(
            at, DistanceText(mm), LabelFont(kDistanceFontSize), QColor(0, 255, 0));
    }
    glPopAttrib();
}

void CTeminator::DrawSnapHighlight()
{
    if (!m_pSnapWall)
        return;
    // The snap wall is traced one unit above its height and the snap point raised four units, both
    // with depth testing left as it was.
    const int h = m_pSnapWall->GetHeight();
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_POINT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(1.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    DottedLine(m_pSnapWall->GetStart().x, m_pSnapWall->GetStart().y, m_pSnapWall->GetEnd().x,
        m_pSnapWall->GetEnd().y, h + 1);
    glEnable(GL_POINT_SMOOTH);
    glPointSize(10.0f);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_POINTS);
    glVertex3i(m_ptSnap.x, h + 4, m_ptSnap.y);
    glEnd();
    glPointSize(1.0f);
    glPopAttrib();
}

// Every opening of every wall is outlined two units above that wall's height; a window also gets a
// line joining the midpoints of its corner pairs 0 and 1 and 2 and 3, and a door only its outline.
void CTeminator::DrawOpeningSymbols()
{
    if (!g_pDataModel)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glLineWidth(2.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    for (CWall* wall : g_pDataModel->GetWalls()) {
        if (!wall)
            continue;
        const int y = wall->GetHeight() + 2;
        for (int i = 0; i < wall->GetOpeningCount(); ++i) {
            CHomeObject* opening = wall->GetOpening(i);
            if (!opening)
                continue;
            CPlanPoint c[4];
            static_cast<CWallOpening*>(opening)->GetCorners(c);
            Outline(c, y);
            if (opening->GetSubType() == ObjectType::kWindow) {
                glBegin(GL_LINES);
                glVertex3i((c[0].x + c[1].x) / 2, y, (c[0].y + c[1].y) / 2);
                glVertex3i((c[2].x + c[3].x) / 2, y, (c[2].y + c[3].y) / 2);
                glEnd();
            }
        }
    }
    glLineWidth(1.0f);
    glPopAttrib();
}
