// The wall's mesh, cut around its doors and windows, its per-side tile counts, and the object the
// stencil shadows read (face planes and edge neighbours).

#include "building/Wall.h"

#include "building/Furniture.h"
#include "building/ShadowFaces.h"
#include "building/WallFaces.h"
#include "building/WallOpeningCalls.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Floor points count once per plan position, whatever their height: ordered by z, then x.
struct FloorPointOrder
{
    bool operator()(const CVector3& a, const CVector3& b) const
    {
        return a.z < b.z || (a.z == b.z && a.x < b.x);
    }
};

// How many tiles fit along an extent, rounded up from 0.1 of a tile; huge counts saturate.
std::int64_t TilesAlong(double extent, double tileSize)
{
    const double tiles = extent / tileSize + 0.9;
    if (!(tiles > 0.0))
        return 0;
    if (tiles >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<std::int64_t>(tiles);
}

int TileCount(double length, double height, const double tileSize[2])
{
    // A side without a tile size (not positive, or the no-tiles width) lays no tiles.
    if (!(tileSize[0] > 0.0) || !(tileSize[1] > 0.0) || tileSize[0] == CWall::kNoTiles)
        return 0;
    const std::int64_t count = TilesAlong(length, tileSize[0]) * TilesAlong(height, tileSize[1]);
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

// A name the shadow code does not skip: no "_Sha" in it.
void SetShadowObjectName(char (&name)[255])
{
    std::memset(name, 'p', sizeof(name) - 1);
    name[sizeof(name) - 1] = '\0';
}

// The counted objects of the wall's model that take part in shadow volumes.
template <class Visit> void ForEachCastingObject(tModelData* model, Visit visit)
{
    if (!model)
        return;
    const size_t count = std::min(model->objects.size(), static_cast<size_t>(model->objectCount));
    for (size_t o = 0; o < count; ++o) {
        if (!IsShadowMeshName(model->objects[o].name))
            visit(model->objects[o]);
    }
}

} // namespace

void CWall::AddSideTexCoord(int side, double u, double v)
{
    const double* tile = side == 1 ? m_dTileSize1 : m_dTileSize2;
    const double offset = side == 1 ? m_dTexOffset1[0] : m_dTexOffset2[0];
    const double angle = side == 1 ? m_dTexAngle1 : m_dTexAngle2;
    // Before a material gives the side a tile size, coordinates stay finite as for no tiles.
    const double width = tile[0] > 0.0 ? tile[0] : kNoTiles;
    const double height = tile[1] > 0.0 ? tile[1] : kNoTiles;
    const double along = u + offset;
    // The point (along, v) turned by the texture angle.
    const double c = angle == 0.0 ? 1.0 : std::cos(angle);
    const double s = angle == 0.0 ? 0.0 : std::sin(angle);
    AddTexCoord((along * c - v * s) / width, (along * s + v * c) / height);
}

// The faces as mesh quads: the long sides in their own materials and tiled, the rest plain.
class CWall::MeshFaces
{
public:
    explicit MeshFaces(CWall& wall)
        : m_wall(wall)
    {
    }

    void BeginSide(int side)
    {
        const double dx = m_wall.m_dDirection[0];
        const double dz = m_wall.m_dDirection[1];
        if (side == 1) {
            m_wall.SetMaterial(m_wall.m_matSide1);
            m_wall.SetNormal(dz, 0.0, -dx);
        } else {
            m_wall.SetMaterial(m_wall.m_matSide2);
            m_wall.SetNormal(-dz, 0.0, dx);
        }
    }
    void SideVertex(int side, const CPlanPoint& p, double along, int y)
    {
        m_wall.AddSideTexCoord(side, along, y);
        m_wall.AddVertex(p.x, y, p.y);
    }
    void Normal(double x, double y, double z) { m_wall.SetNormal(x, y, z); }
    void Vertex(const CPlanPoint& p, int y)
    {
        m_wall.AddTexCoord(0.0f, 0.0f);
        m_wall.AddVertex(p.x, y, p.y);
    }
    // The top quad a to b to c to d, in the wall's own material.
    void Top(const CPlanPoint& a, const CPlanPoint& b, const CPlanPoint& c, const CPlanPoint& d)
    {
        m_wall.SetMaterial(m_wall.m_matWall);
        Normal(0.0, 1.0, 0.0);
        const int H = m_wall.m_nHeight;
        Vertex(a, H);
        Vertex(b, H);
        Vertex(c, H);
        Vertex(d, H);
    }
    // An end face looks along its joint; an end never jointed looks along the axis.
    void EndNormal(const double joint[2], double sign)
    {
        if (joint[0] == 0.0 && joint[1] == 0.0)
            Normal(sign * m_wall.m_dDirection[0], 0.0, sign * m_wall.m_dDirection[1]);
        else
            Normal(-sign * joint[1], 0.0, sign * joint[0]);
    }

private:
    CWall& m_wall;
};

void CWall::MeasureSide(int sideIndex, int& tiles, double& area) const
{
    tiles = TileCount(m_dLength, m_nHeight, sideIndex == 1 ? m_dTileSize1 : m_dTileSize2);
    area = m_nHeight * m_dLength;
}

void CWall::BuildMesh(int /*unused1*/, double /*unused2*/, double /*unused3*/)
{
    ResetGeometry();
    // Two ends and the three long faces, and about as much again around each opening.
    ReserveVertices(20 + 32 * m_aDoorWindow.size());
    const double length = m_dLength;
    const int H = m_nHeight;
    MeasureSide(1, m_nTileCount1, m_dArea);
    MeasureSide(0, m_nTileCount2, m_dArea);

    if (length > 0.0) {
        const CPlanPoint& c0 = m_ptCorner[0];
        const CPlanPoint& c1 = m_ptCorner[1];
        const CPlanPoint& c2 = m_ptCorner[2];
        const CPlanPoint& c3 = m_ptCorner[3];
        MeshFaces faces(*this);

        SetMaterial(m_matWall);
        BeginPrimitive(kModeQuads);
        faces.EndNormal(m_dStartJoint, -1.0);
        WallFaces::End(faces, c0, c1, H);
        faces.EndNormal(m_dEndJoint, 1.0);
        WallFaces::End(faces, c2, c3, H);

        if (m_aDoorWindow.empty()) {
            faces.Top(c0, c1, c2, c3);
            WallFaces::Stretch(faces, c0, c1, c3, c2, 0.0, length, H);
        } else {
            CPlanPoint A = c0;
            CPlanPoint B = c1;
            for (size_t i = 0; i < m_aDoorWindow.size(); ++i) {
                CPlanPoint p[4];
                WallFaces::Opening cut {};
                if (!WallOpening::FacesCut(m_aDoorWindow[i].get(), H, p, cut))
                    continue;
                faces.Top(A, B, p[1], p[0]);
                WallFaces::SidesToOpening(faces, cut, A, B, m_dBoundary[2 * i],
                    m_dBoundary[2 * i + 1], m_dBoundary[2 * i + 2]);
                faces.Top(p[0], p[1], p[2], p[3]);
                WallFaces::Reveals(faces, cut, m_dDirection[0], m_dDirection[1]);
                A = p[3];
                B = p[2];
            }

            const int n = GetOpeningCount();
            faces.Top(A, B, c2, c3);
            WallFaces::Stretch(faces, A, B, c3, c2, m_dBoundary[2 * n], m_dBoundary[2 * n + 1], H);
        }
        EndPrimitive();
    }

    BuildShadowObject();
    SetCastShadow(m_bCastShadow != 0);
}

void CWall::BuildShadowObject()
{
    tModelData* model = GetModelData();
    if (!model)
        model = CreateModelData();
    model->objects.clear();
    model->objectCount = 0;
    if (m_aVertices.empty())
        return;

    int k = 0;
    for (const auto& opening : m_aDoorWindow) {
        if (WallOpening::IsDoor(opening.get()) || WallOpening::IsWindow(opening.get()))
            ++k;
    }

    t3DObject object;
    const int meshVertices = static_cast<int>(m_aVertices.size() / 3);
    const int floorSlots = 4 + 4 * k;
    const int V = meshVertices + floorSlots;
    object.vertexCount = V;
    // Tail entries that no distinct floor point fills stay at the origin.
    std::vector<CVector3>& vertices = object.vertices.Edit();
    vertices.assign(static_cast<size_t>(V), CVector3());

    float lowest = 1e7f;
    for (int i = 0; i < meshVertices; ++i) {
        const CVector3 v(m_aVertices[3 * i], m_aVertices[3 * i + 1], m_aVertices[3 * i + 2]);
        vertices[static_cast<size_t>(i)] = v;
        if (v.y < lowest)
            lowest = v.y;
    }
    std::vector<CVector3> floorPoints;
    floorPoints.reserve(static_cast<size_t>(meshVertices));
    for (int i = 0; i < meshVertices; ++i) {
        if (vertices[static_cast<size_t>(i)].y == lowest)
            floorPoints.push_back(vertices[static_cast<size_t>(i)]);
    }
    const FloorPointOrder order;
    std::sort(floorPoints.begin(), floorPoints.end(), order);
    floorPoints.erase(std::unique(floorPoints.begin(), floorPoints.end(),
                          [&order](const CVector3& a, const CVector3& b) {
                              return !order(a, b) && !order(b, a);
                          }),
        floorPoints.end());
    const int S = std::min(static_cast<int>(floorPoints.size()), floorSlots);
    int at = V - S;
    for (const CVector3& point : floorPoints) {
        if (at >= V)
            break;
        vertices[static_cast<size_t>(at++)] = point;
    }

    size_t faceCount = 2 * static_cast<size_t>(k + 1);
    for (const auto& entry : m_indexLists)
        faceCount += entry.second.size() / 4 * 2;
    std::vector<tTriangleFace>& faces = object.faces.Edit();
    faces.reserve(faceCount);
    for (const auto& entry : m_indexLists) {
        const std::vector<unsigned int>& indices = entry.second;
        for (size_t q = 0; q + 3 < indices.size(); q += 4) {
            tTriangleFace first;
            first.vertIndex[0] = static_cast<int>(indices[q]);
            first.vertIndex[1] = static_cast<int>(indices[q + 1]);
            first.vertIndex[2] = static_cast<int>(indices[q + 2]);
            tTriangleFace second;
            second.vertIndex[0] = static_cast<int>(indices[q]);
            second.vertIndex[1] = static_cast<int>(indices[q + 2]);
            second.vertIndex[2] = static_cast<int>(indices[q + 3]);
            faces.push_back(first);
            faces.push_back(second);
        }
    }
    for (int g = 0; g <= k; ++g) {
        const int q = V - 4 - 4 * (k - g);
        tTriangleFace first;
        first.vertIndex[0] = q;
        first.vertIndex[1] = q + 1;
        first.vertIndex[2] = q + 3;
        tTriangleFace second;
        second.vertIndex[0] = q + 3;
        second.vertIndex[1] = q + 1;
        second.vertIndex[2] = q + 2;
        faces.push_back(first);
        faces.push_back(second);
    }
    object.faceCount = static_cast<int>(object.faces.size());
    SetShadowObjectName(object.name);

    model->objects.push_back(std::move(object));
    model->objectCount = 1;
}

void CWall::SetCastShadow(bool on)
{
    m_bCastShadow = on ? 1 : 0;
    if (on) {
        CalcShadowPlanes();
        BuildShadowConnectivity();
    } else {
        ResetShadowCache();
    }
}

void CWall::CalcShadowPlanes()
{
    ForEachCastingObject(GetModelData(), [](t3DObject& object) {
        for (tTriangleFace& face : object.faces.Edit()) {
            if (ShadowFaces::IndicesValid(face, object.vertices.size()))
                ShadowFaces::ComputePlane(face, object);
        }
    });
}

void CWall::BuildShadowConnectivity()
{
    ForEachCastingObject(GetModelData(), ShadowFaces::LinkNeighboursByPosition);
}
