/*
 * Works out floor meshes for two uses. For a room, SetOutline keeps the outline and a region copy
 * and stores each triangle vertex's distance and angle from the outline's smallest corner;
 * BuildTexturedMesh then turns those polar values by the texture angle that TurnTexture steps,
 * giving texture coordinates that rotate with it. For the ground, FitToWalls sets the four corners
 * that BuildGroundMesh, Draw, GetOwnFootprintCorners, Read and Write all use. SetCastShadow
 * computes face planes for every non-shadow sub-object before any neighbours are linked.
 */
#include "building/Floor.h"

#include "building/ShadowFaces.h"
#include "building/SurfaceRecord.h"
#include "building/Wall.h"
#include "core/GL.h"
#include "core/Globals.h"
#include "core/ModelData.h"
#include "platform/GLContext.h"

#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// pi/4 and 2 pi as the texture turns store them (single-precision values).
constexpr double kTextureTurn = 0.7853981852531433;
// Subtracting this once the angle reaches it keeps a non-negative angle below a full turn.
constexpr double kFullTurn = 6.2831854820251465;

// Single precision, as floors have always been worked out.
void CalcFacePlanes(t3DObject& object)
{
    for (tTriangleFace& face : object.faces.Edit()) {
        // Faces with out-of-range indices are left with whatever plane they had.
        if (!ShadowFaces::IndicesValid(face, object.vertices.size()))
            continue;
        const CVector3& p1 = object.vertices[static_cast<size_t>(face.vertIndex[0])];
        const CVector3& p2 = object.vertices[static_cast<size_t>(face.vertIndex[1])];
        const CVector3& p3 = object.vertices[static_cast<size_t>(face.vertIndex[2])];
        // Components of the triangle's plane normal, each an unnormalised cross-product term of
        // its three corners; plane[3] is the offset so that a x + b y + c z + d is zero on the
        // face.
        face.plane[0] = p1.y * (p2.z - p3.z) + p2.y * (p3.z - p1.z) + p3.y * (p1.z - p2.z);
        face.plane[1] = p1.z * (p2.x - p3.x) + p2.z * (p3.x - p1.x) + p3.z * (p1.x - p2.x);
        face.plane[2] = p1.x * (p2.y - p3.y) + p2.x * (p3.y - p1.y) + p3.x * (p1.y - p2.y);
        face.plane[3] = -(p1.x * (p2.y * p3.z - p3.y * p2.z) + p2.x * (p3.y * p1.z - p1.y * p3.z)
            + p3.x * (p1.y * p2.z - p2.y * p1.z));
    }
}

// Corners of a ground record stay within the plan and the margin round it.
constexpr int kMaxGroundCoordinate = CWall::kMaxCoordinate + CFloor::kGroundMargin;

} // namespace

CFloor::CFloor()
{
    // Starts outside the scene with an empty region; SetOutline replaces the region.
    SetClassCode(ObjectType::kBuilding);
    SetSubType(ObjectType::kFloor);
    SetInScene(0);
    m_matOutline.SetDiffuse(0.6f, 0.6f, 0.6f);
    m_matOutline.SetAmbient(0.8f, 0.8f, 0.8f);
    m_region.CreateRectRgn(0, 0, 0, 0);
}

void CFloor::UpdateTransform()
{
    // Floor vertices are already in scene coordinates, so the transform is the identity.
    m_translation = CVector3(0.0f, 0.0f, 0.0f);
    m_rotation = CVector3(0.0f, 0.0f, 0.0f);
    m_scale = CVector3(1.0f, 1.0f, 1.0f);
}

// --- a room's floor ------------------------------------------------------------------------------

void CFloor::SetOutline(RoomOutlinePtr outline)
{
    AdoptOutline(std::move(outline));
    // A region of the floor's own: nothing the floor does reaches the room's.
    m_region.CreateRectRgn(0, 0, 0, 0);
    // Copied into a region the floor owns, so later changes to the floor's region leave the room's
    // inner region as it was.
    m_region.CopyRgn(&m_pOutline->innerRegion);

    const size_t count = static_cast<size_t>(m_pOutline->pointCount);
    // Sized to the outline's point count so that a point index from m_aTriangles addresses them
    // directly; points no triangle uses keep 0.
    m_aRadius.assign(count, 0.0);
    m_aAngle.assign(count, 0.0);
    int minX = 0;
    int minZ = 0;
    GetMinCorner(minX, minZ);
    for (const int index : m_aTriangles) {
        const CPlanPoint& p = m_pOutline->points[static_cast<size_t>(index)];
        const double dx = double(p.x) - minX;
        const double dz = double(p.y) - minZ;
        // With the smallest corner at (100, 200), a point (130, 240) gets radius 50 and angle
        // atan2(40, 30), about 0.927.
        m_aRadius[static_cast<size_t>(index)] = std::sqrt(dx * dx + dz * dz);
        m_aAngle[static_cast<size_t>(index)] = std::atan2(dz, dx);
    }
    // A new outline always starts with the texture unturned.
    m_dTextureAngle = 0.0;
}

void CFloor::SetOutline(const CPlanPoint* points, const int* roomIndices, int roomIndexCount,
    int roomPieceCount, int pointCount, const CRgn* region)
{
    SetOutline(
        MakeRoomOutline(points, pointCount, roomIndices, roomIndexCount, roomPieceCount, region));
}

void CFloor::BuildTexturedMesh()
{
    ResetGeometry();
    // The tile count is refreshed from the area and tile size before each rebuild.
    m_nTileCount = TileCount(m_dArea, m_dTileSize[0], m_dTileSize[1], 0.9);
    const double width = TileDivisor(m_dTileSize[0]);
    const double length = TileDivisor(m_dTileSize[1]);

    BeginPrimitive(kModeTriangles);
    SetNormal(0.0f, 1.0f, 0.0f);
    // The floor material is reset to fixed grey values on every build.
    m_matFloor.SetAmbient(0.8f, 0.8f, 0.8f);
    m_matFloor.SetDiffuse(0.2f, 0.2f, 0.2f);
    m_matFloor.SetSpecular(0.2f, 0.2f, 0.2f);
    SetMaterial(m_matFloor);
    ReserveVertices(m_aTriangles.size());
    for (const int index : m_aTriangles) {
        const size_t v = static_cast<size_t>(index);
        const double radius = m_aRadius[v];
        const double angle = m_aAngle[v] + m_dTextureAngle;
        // Rotating each point's polar position by the texture angle and dividing by the tile size
        // turns the tiling about the smallest corner without moving the vertices.
        AddTexCoord(radius * std::cos(angle) / width, radius * std::sin(angle) / length);
        const CPlanPoint& p = m_pOutline->points[v];
        // Room floors sit at y = 1, above the ground mesh at -2 and the ground quad at -1.
        AddVertex(double(p.x), 1.0, double(p.y));
    }
    EndPrimitive();
}

void CFloor::TurnTexture()
{
    m_dTextureAngle += kTextureTurn;
    if (m_dTextureAngle >= kFullTurn)
        m_dTextureAngle -= kFullTurn;
}

// --- the ground ----------------------------------------------------------------------------------

void CFloor::FitToWalls(const std::vector<CWall*>& walls)
{
    bool any = false;
    int minX = 0;
    int minZ = 0;
    int maxX = 0;
    int maxZ = 0;
    for (const CWall* wall : walls) {
        if (!wall)
            continue;
        for (const CPlanPoint& p : { wall->GetStart(), wall->GetEnd() }) {
            // The first end point seeds all four bounds, so the box fits the walls rather than
            // including the origin.
            if (!any) {
                minX = maxX = p.x;
                minZ = maxZ = p.y;
                any = true;
                continue;
            }
            minX = std::min(minX, p.x);
            minZ = std::min(minZ, p.y);
            maxX = std::max(maxX, p.x);
            maxZ = std::max(maxZ, p.y);
        }
    }
    // Wall ends are plan coordinates, far inside int; the margin cannot overflow.
    minX -= kGroundMargin;
    minZ -= kGroundMargin;
    maxX += kGroundMargin;
    maxZ += kGroundMargin;
    // Corners go round as (min, min), (min, max), (max, max), (max, min); BuildGroundMesh and Draw
    // depend on this order.
    m_ptCorner[0] = CPlanPoint(minX, minZ);
    m_ptCorner[1] = CPlanPoint(minX, maxZ);
    m_ptCorner[2] = CPlanPoint(maxX, maxZ);
    m_ptCorner[3] = CPlanPoint(maxX, minZ);
}

void CFloor::BuildGroundMesh(int /*unused*/, double sScale, double tScale)
{
    ResetGeometry();
    BeginPrimitive(kModeTriangles);
    m_matOutline.SetName("floormat");
    m_matOutline.SetAmbient(0.2f, 0.2f, 0.2f);
    m_matOutline.SetDiffuse(0.4f, 0.4f, 0.4f);
    SetMaterial(m_matOutline);
    SetNormal(0.0f, 1.0f, 0.0f);
    const double s = TileDivisor(sScale);
    const double t = TileDivisor(tScale);
    // Two triangles over the corner order: (c0, c1, c2) and (c0, c2, c3).
    for (const int corner : { 0, 1, 2, 0, 2, 3 }) {
        const CPlanPoint& c = m_ptCorner[corner];
        // Texture coordinates come from absolute plan positions, so tiles stay aligned to the plan
        // origin whatever the corners are.
        AddTexCoord(c.x / s, c.y / t);
        AddVertex(double(c.x), -2.0, double(c.y));
    }
    EndPrimitive();
}

void CFloor::Draw()
{
    if (!HasCurrentGLContext())
        return;
    const auto vertex = [](const CPlanPoint& c, int dx, int dz) {
        glVertex3f(float(double(c.x) + dx), -1.0f, float(double(c.y) + dz));
    };
    // Saving all attributes lets the pop put back lighting, culling and colour state exactly as
    // the caller had them.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glBegin(GL_QUADS);
    // Each corner is pushed outward along both axes by the reach, matching its position in the
    // box.
    vertex(m_ptCorner[0], -kGroundQuadReach, -kGroundQuadReach);
    vertex(m_ptCorner[1], -kGroundQuadReach, kGroundQuadReach);
    vertex(m_ptCorner[2], kGroundQuadReach, kGroundQuadReach);
    vertex(m_ptCorner[3], kGroundQuadReach, -kGroundQuadReach);
    glEnd();
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glPopAttrib();
}

bool CFloor::GetOwnFootprintCorners(float* m)
{
    for (int i = 0; i < 4; ++i) {
        // The caller's array must hold 8 floats: x, z pairs in corner order.
        m[2 * i] = static_cast<float>(m_ptCorner[i].x);
        m[2 * i + 1] = static_cast<float>(m_ptCorner[i].y);
    }
    return true;
}

// --- shared --------------------------------------------------------------------------------------

void CFloor::SetCastShadow(bool on)
{
    m_nCastShadow = on ? 1 : 0;
    if (!on) {
        // Turning shadows off drops the cached shadow data; the face data stays as computed.
        ResetShadowCache();
        return;
    }
    // Without model data only the flag changes.
    if (!m_pModelData)
        return;
    for (t3DObject& object : m_pModelData->objects) {
        if (!IsShadowMeshRecord(object))
            CalcFacePlanes(object);
    }
    // A second pass, so every object's planes exist before any object's neighbours are linked.
    for (t3DObject& object : m_pModelData->objects) {
        if (!IsShadowMeshRecord(object))
            ShadowFaces::LinkNeighboursPairwise(object);
    }
}

// --- project file --------------------------------------------------------------------------------

bool CFloor::Read(QDataStream& in)
{
    static const char kKind[] = "Ground";
    // Corners are read into a local array so that a rejected record leaves the current ones
    // untouched.
    CPlanPoint corners[4];
    for (CPlanPoint& corner : corners) {
        qint32 x = 0;
        qint32 z = 0;
        if (!SurfaceRecord::ReadInt32(in, x) || !SurfaceRecord::ReadInt32(in, z)) {
            SurfaceRecord::Reject(
                in, kKind, QDataStream::ReadPastEnd, QStringLiteral("truncated corners"));
            return false;
        }
        // Each coordinate must stay within the wall limit plus the ground margin.
        if (x < -kMaxGroundCoordinate || x > kMaxGroundCoordinate || z < -kMaxGroundCoordinate
            || z > kMaxGroundCoordinate) {
            SurfaceRecord::Reject(in, kKind, QDataStream::ReadCorruptData,
                QStringLiteral("corner %1, %2 is off the plan").arg(x).arg(z));
            return false;
        }
        corner = CPlanPoint(x, z);
    }
    QString path;
    QString reason;
    if (!SurfaceRecord::ReadText(in, kMaxRecordPath, path, reason)) {
        SurfaceRecord::Reject(
            in, kKind, QDataStream::ReadCorruptData, QStringLiteral("texture path: ") + reason);
        return false;
    }
    // Paths that leave the program folder are refused before anything is stored.
    if (!SurfaceRecord::IsContainedPath(path)) {
        SurfaceRecord::Reject(in, kKind, QDataStream::ReadCorruptData,
            QStringLiteral("texture path \"%1\" leaves the program folder").arg(path));
        return false;
    }
    // Everything has been checked; only now does the floor change.
    std::copy(corners, corners + 4, m_ptCorner);
    // The stored path is relative; the current base folder goes back in front.
    SetTextureName(g_szCurrentPath + path);
    return true;
}

bool CFloor::Write(QDataStream& out) const
{
    const QByteArray path = SurfaceRecord::Encode(SurfaceRecord::CutBaseFolder(m_szTextureName));
    // Checked before any field is written, so a refused record leaves the stream as it was.
    if (path.size() > kMaxRecordPath) {
        qWarning().noquote() << "Ground record not written: texture path too long:"
                             << m_szTextureName;
        return false;
    }
    for (const CPlanPoint& corner : m_ptCorner) {
        SurfaceRecord::WriteInt32(out, corner.x);
        SurfaceRecord::WriteInt32(out, corner.y);
    }
    SurfaceRecord::WriteText(out, path, kMaxRecordPath);
    // The status covers every write above, so a failure anywhere in the record is reported.
    return out.status() == QDataStream::Ok;
}
