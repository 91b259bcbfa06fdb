#pragma once

// Set-up shared by the door, window and opening-model tests: walls, model meshes, project records,
// vertex measuring, and fixtures that record what enters the scene and what is drawn.

#include "building/Wall.h"
#include "building/support/WallFixtures.h"
#include "core/GeometryDrawer.h"
#include "core/Globals.h"
#include "core/HomeObject.h"
#include "core/ModelData.h"
#include "core/SceneHooks.h"
#include "models/support/Chunk3dsBuilder.h"
#include "support/GLTestContext.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace OpeningFixtures {

// Objects the scene was given, and objects drawn through the geometry hook, since the fixture's
// set-up.
inline std::vector<CObject*> g_added;
inline std::vector<CObject*> g_drawn;

inline std::unique_ptr<CWall> MakeWall(CPlanPoint start, CPlanPoint end)
{
    return WallFixtures::MakeWall(start.x, start.y, end.x, end.y);
}

// An opening's project record: four little-endian doubles, a byte count (given apart, so a test
// can state a wrong one) and the path bytes.
inline QByteArray RecordBytes(
    std::array<double, 4> values, qint32 pathLength, const QByteArray& path)
{
    QByteArray bytes;
    for (double value : values) {
        quint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        char raw[8];
        qToLittleEndian<quint64>(bits, raw);
        bytes.append(raw, 8);
    }
    char length[4];
    qToLittleEndian<qint32>(pathLength, length);
    bytes.append(length, 4);
    return bytes + path;
}

inline QByteArray RecordBytes(std::array<double, 4> values, const QByteArray& path)
{
    return RecordBytes(values, qint32(path.size()), path);
}

// The two faces (0 1 2) and (0 2 3) of a quad, sharing the edge 0-2.
inline std::vector<tTriangleFace> QuadFaces()
{
    tTriangleFace a;
    a.vertIndex[0] = 0;
    a.vertIndex[1] = 1;
    a.vertIndex[2] = 2;
    tTriangleFace b;
    b.vertIndex[0] = 0;
    b.vertIndex[1] = 2;
    b.vertIndex[2] = 3;
    return { a, b };
}

// Gives the object a drawn mesh of the quad's two faces and one model record, `part`, with the
// same points and faces, as a loaded model would have. Returns the model data.
inline tModelData* GiveQuadModel(CHomeObject& object, const char* material, const char* part,
    const std::array<CVector3, 4>& points)
{
    MATERIAL3D surface;
    surface.SetName(material);
    object.SetMaterial(surface);
    object.SetNormal(0.0f, 0.0f, 1.0f);
    object.BeginPrimitive(CHomeObject::kModeTriangles);
    for (int i : { 0, 1, 2, 0, 2, 3 })
        object.AddVertex(points[size_t(i)]);
    object.EndPrimitive();

    tModelData* model = object.CreateModelData();
    t3DObject record;
    std::strcpy(record.name, part);
    record.vertices.Edit().assign(points.begin(), points.end());
    record.faces = QuadFaces();
    model->objects = { record };
    return model;
}

struct Bounds
{
    CVector3 lo;
    CVector3 hi;
};

// The bounding box of a flat x, y, z vertex array.
inline Bounds Measure(const std::vector<float>& vertices)
{
    const float big = std::numeric_limits<float>::max();
    Bounds e { CVector3(big, big, big), CVector3(-big, -big, -big) };
    for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
        e.lo = CVector3(std::min(e.lo.x, vertices[i]), std::min(e.lo.y, vertices[i + 1]),
            std::min(e.lo.z, vertices[i + 2]));
        e.hi = CVector3(std::max(e.hi.x, vertices[i]), std::max(e.hi.y, vertices[i + 1]),
            std::max(e.hi.z, vertices[i + 2]));
    }
    return e;
}

inline CVector3 Extent(const std::vector<float>& vertices)
{
    const Bounds e = Measure(vertices);
    return e.hi - e.lo;
}

inline std::vector<float> Flatten(const std::vector<CVector3>& points)
{
    std::vector<float> flat;
    for (const CVector3& p : points)
        flat.insert(flat.end(), { p.x, p.y, p.z });
    return flat;
}

// The vertices of all the object's model records, flattened.
inline std::vector<float> ModelVertices(const CObject& object)
{
    std::vector<float> flat;
    for (const t3DObject& part : object.GetModelData()->objects) {
        const std::vector<float> points = Flatten(part.vertices);
        flat.insert(flat.end(), points.begin(), points.end());
    }
    return flat;
}

// A program folder of the test's own (g_szCurrentPath points at it while the test runs), and the
// objects that enter the scene recorded in g_added.
class ModelFolderTest : public ::testing::Test
{
protected:
    // meshName: the name of the mesh in the model files WriteModel writes.
    explicit ModelFolderTest(const char* meshName)
        : m_meshName(meshName)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_savedPath = g_szCurrentPath;
        g_szCurrentPath = m_dir.path();
        g_added.clear();
        SetSceneObjectAdder(&RecordAdded);
    }
    void TearDown() override
    {
        SetSceneObjectAdder(nullptr);
        g_szCurrentPath = m_savedPath;
    }

    // Writes a small tetrahedron, 4 by 2 by 1 in the file, into the folder; returns its path.
    QString WriteModel(const QString& name)
    {
        const QString path = m_dir.path() + "/" + name;
        WriteTetrahedron(path);
        return path;
    }

    QTemporaryDir m_dir;

private:
    static void RecordAdded(CObject* object) { g_added.push_back(object); }

    void WriteTetrahedron(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string meshName = m_meshName;
        file.write(Build3ds::File([&meshName](Chunk3dsBuilder& b) {
            Build3ds::Mesh(b, meshName, { { 0, 0, 0 }, { 4, 0, 0 }, { 0, 2, 0 }, { 0, 0, 1 } },
                { { 0, 1, 2 }, { 0, 1, 3 }, { 0, 2, 3 }, { 1, 2, 3 } });
        }));
    }

    const char* m_meshName;
    QString m_savedPath;
};

// A current GL context, and the objects drawn through the geometry hook recorded in g_drawn.
class GeometryDrawTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        g_drawn.clear();
        SetObjectGeometryDrawer(&RecordDrawn);
    }
    void TearDown() override
    {
        SetObjectGeometryDrawer(nullptr);
        GLTest::TearDown();
    }

private:
    static void RecordDrawn(CObject& object) { g_drawn.push_back(&object); }
};

} // namespace OpeningFixtures
