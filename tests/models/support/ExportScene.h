#pragma once

// Small scenes for the exporter tests: meshes filled straight into the arrays, so every number in
// the files written is known.

#include "core/HomeObject.h"
#include "core/Light.h"
#include "core/Material3D.h"
#include "core/Object.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

struct ExportScene
{
    struct Part
    {
        MATERIAL3D material;
        std::vector<unsigned int> indices;
    };

    std::vector<std::unique_ptr<CHomeObject>> owned;
    std::vector<CObject*> objects;
    std::vector<CLight> lights;

    CHomeObject& Add(int classCode, int subType, std::vector<float> vertices,
        std::vector<float> normals, std::vector<float> texCoords, std::vector<Part> parts,
        CVector3 translation = CVector3(), float rotationY = 0.0f)
    {
        auto object = std::make_unique<CHomeObject>();
        object->SetClassCode(classCode);
        object->SetSubType(subType);
        object->EditVertices() = std::move(vertices);
        object->EditNormals() = std::move(normals);
        object->EditTexCoords() = std::move(texCoords);
        for (Part& part : parts)
            object->EditIndexLists()[part.material] = std::move(part.indices);
        object->SetPosition(translation);
        object->SetRotation(0.0f, rotationY, 0.0f);
        objects.push_back(object.get());
        owned.push_back(std::move(object));
        return *owned.back();
    }
};

inline MATERIAL3D ExportMaterial(const char* name, const char* textureFile = nullptr)
{
    MATERIAL3D material;
    material.SetName(name);
    if (textureFile) {
        material.SetTextureFile(textureFile);
        material.SetTextureSlot(0);
    }
    return material;
}

// The same normal for each of count vertices.
inline std::vector<float> SameNormals(std::size_t count, float x, float y, float z)
{
    std::vector<float> normals;
    for (std::size_t i = 0; i < count; ++i)
        normals.insert(normals.end(), { x, y, z });
    return normals;
}

// A unit cube of furniture: 8 vertices, no texture coordinates, 12 triangles of one material.
inline CHomeObject& AddCube(ExportScene& scene, MATERIAL3D material)
{
    std::vector<float> vertices;
    for (int i = 0; i < 8; ++i)
        vertices.insert(vertices.end(), { float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1) });
    std::vector<unsigned int> indices = { 0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2,
        6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5 };
    return scene.Add(ObjectType::kFurniture, ObjectType::kDefaultFurniture, std::move(vertices),
        SameNormals(8, 0.0f, 1.0f, 0.0f), {}, { { std::move(material), std::move(indices) } });
}

// A wall of two quads over six vertices, with one texture coordinate pair per vertex.
inline CHomeObject& AddWall(ExportScene& scene, MATERIAL3D material)
{
    std::vector<float> vertices
        = { 0, 0, 0, 100, 0, 0, 100, 300, 0, 0, 300, 0, 200, 0, 0, 200, 300, 0 };
    std::vector<float> texCoords = { 0, 0, 1, 0, 1, 3, 0, 3, 2, 0, 2, 3 };
    return scene.Add(ObjectType::kBuilding, ObjectType::kWall, std::move(vertices),
        SameNormals(6, 0.0f, 0.0f, -1.0f), std::move(texCoords),
        { { std::move(material), { 0, 1, 2, 3, 1, 4, 5, 2 } } });
}

inline bool WriteTestFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadTestFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A temporary working folder for an export, with the texture image "model/7/wood.jpg" in it:
// texture files are named relative to the working folder, as the application's are.
struct ExportFolderTest : ::testing::Test
{
    QTemporaryDir dir;
    QString previousFolder;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousFolder = QDir::currentPath();
        QDir::setCurrent(dir.path());
        ASSERT_TRUE(WriteTestFile(QStringLiteral("model/7/wood.jpg"), "wood picture bytes"));
    }
    void TearDown() override { QDir::setCurrent(previousFolder); }
    QString ExportPath(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};
