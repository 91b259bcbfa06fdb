/*
 * Builds the render benchmark's home straight into a scene. Walls are made along the lines of a 5
 * x 4 room grid, each with one opening at its middle. The floors, ceilings and ground are plain
 * CHomeObject quads. 100 torus pieces share one mesh, built on the first piece and copied to the
 * rest. The returned BenchHome owns every object, while the scene only receives raw pointers, so
 * the scene has to be cleared before the home is destroyed.
 */
#include "BenchHome.h"

#include "building/Furniture.h"
#include "building/Wall.h"
#include "core/HomeObject.h"
#include "core/Material3D.h"
#include "core/ModelData.h"
#include "core/PlanPoint.h"
#include "render/Scene.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int kRoomsAcross = 5;
constexpr int kRoomsDeep = 4;
constexpr int kRoomSize = 400;
constexpr int kWallHeight = 300;
constexpr float kPi = 3.14159265f;

// Ambient is 0.6 of diffuse; the floor's 0.8 red gives 0.48.
MATERIAL3D MakeMaterial(const char* name, float r, float g, float b)
{
    MATERIAL3D material;
    material.SetName(name);
    material.SetDiffuse(r, g, b);
    material.SetAmbient(r * 0.6f, g * 0.6f, b * 0.6f);
    material.SetSpecular(0.1f, 0.1f, 0.1f);
    return material;
}

// A rectangle at height y made of two triangles with six unshared vertices, in corner order 0-1-2
// and 0-2-3. Texture coordinates are position / 100, so a 400-unit room repeats the texture four
// times each way.
std::unique_ptr<CHomeObject> MakeSurface(int subType, const MATERIAL3D& material, float x0,
    float z0, float x1, float z1, float y, bool facingDown)
{
    auto surface = std::make_unique<CHomeObject>();
    surface->SetClassCode(11115);
    surface->SetSubType(subType);
    surface->SetMaterial(material);
    // Ceilings pass facingDown and get a downward normal; the ground and floors point up.
    surface->SetNormal(0.0f, facingDown ? -1.0f : 1.0f, 0.0f);
    surface->BeginPrimitive(CHomeObject::kModeTriangles);
    const float corners[4][2] = { { x0, z0 }, { x0, z1 }, { x1, z1 }, { x1, z0 } };
    for (int i : { 0, 1, 2, 0, 2, 3 }) {
        surface->AddTexCoord(corners[i][0] / 100.0f, corners[i][1] / 100.0f);
        surface->AddVertex(corners[i][0], y, corners[i][1]);
    }
    surface->EndPrimitive();
    return surface;
}

// A 64 x 64 checker with mipmaps for the furniture's textured material.
GLuint MakeCheckerTexture()
{
    std::vector<unsigned char> texels(64 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Squares of 8 x 8 texels alternate. Texel (9, 3) gives 1 + 0 = 1, which is odd and so
            // dark.
            const bool light = ((x / 8) + (y / 8)) % 2 == 0;
            unsigned char* t = &texels[static_cast<size_t>(y * 64 + x) * 4];
            t[0] = light ? 230 : 150;
            t[1] = light ? 210 : 120;
            t[2] = light ? 180 : 90;
            t[3] = 255;
        }
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

// A torus of 100 x 50 quads (10 000 triangles, 5 000 shared vertices): the outer half textured
// fabric, the inner half plain wood.
void BuildFurnitureMesh(CFurniture& furniture, GLuint texture)
{
    // 100 steps around the ring and 50 around the tube give 5000 vertices, with vertex (u, v) at
    // index u x 50 + v.
    constexpr int kAround = 100;
    constexpr int kTube = 50;
    constexpr float kMajor = 30.0f;
    constexpr float kMinor = 12.0f;
    std::vector<float>& vertices = furniture.EditVertices();
    std::vector<float>& normals = furniture.EditNormals();
    std::vector<float>& texCoords = furniture.EditTexCoords();
    for (int u = 0; u < kAround; ++u) {
        const float a = 2.0f * kPi * static_cast<float>(u) / kAround;
        for (int v = 0; v < kTube; ++v) {
            const float b = 2.0f * kPi * static_cast<float>(v) / kTube;
            // The distance of the point from the torus's axis. The normal is the unit direction
            // from the tube's centre line.
            const float ring = kMajor + kMinor * std::cos(b);
            vertices.insert(
                vertices.end(), { ring * std::cos(a), kMinor * std::sin(b), ring * std::sin(a) });
            normals.insert(normals.end(),
                { std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a) });
            // The texture repeats four times around the ring and twice around the tube.
            texCoords.insert(texCoords.end(),
                { 4.0f * static_cast<float>(u) / kAround, 2.0f * static_cast<float>(v) / kTube });
        }
    }
    MATERIAL3D fabric = MakeMaterial("fabric", 0.9f, 0.8f, 0.7f);
    fabric.SetTextureSlot(0);
    const MATERIAL3D wood = MakeMaterial("wood", 0.55f, 0.35f, 0.2f);
    auto& lists = furniture.EditIndexLists();
    // The modulo wraps the last row and column back to index 0, so the quads close the ring
    // without extra vertices.
    const auto at = [](int u, int v) {
        return static_cast<unsigned int>((u % kAround) * kTube + (v % kTube));
    };
    for (int u = 0; u < kAround; ++u) {
        for (int v = 0; v < kTube; ++v) {
            // v < 25 covers tube angles from 0 up to pi, where y = 12 sin(b) is at least 0. Two
            // triangles per quad over 100 x 50 quads give 10000, the count the header declares.
            std::vector<unsigned int>& list = lists[v < kTube / 2 ? fabric : wood];
            list.insert(list.end(),
                { at(u, v), at(u + 1, v), at(u + 1, v + 1), at(u, v), at(u + 1, v + 1),
                    at(u, v + 1) });
        }
    }
    // Fabric's slot 0 refers to this one texture.
    furniture.SetTextureNames(&texture, 1);
    furniture.InvalidateBoundingBox();

    // The model record the shadow volumes are built from: the same corners and triangles.
    auto model = std::make_unique<tModelData>();
    t3DObject record;
    std::snprintf(record.name, sizeof record.name, "torus");
    for (size_t i = 0; i + 2 < vertices.size(); i += 3)
        record.vertices.Edit().emplace_back(vertices[i], vertices[i + 1], vertices[i + 2]);
    for (const auto& entry : lists) {
        for (size_t i = 0; i + 2 < entry.second.size(); i += 3) {
            tTriangleFace face;
            for (int k = 0; k < 3; ++k)
                face.vertIndex[k] = static_cast<int>(entry.second[i + size_t(k)]);
            record.faces.Edit().push_back(face);
        }
    }
    record.vertexCount = static_cast<int>(record.vertices.size());
    record.faceCount = static_cast<int>(record.faces.size());
    model->objects.push_back(std::move(record));
    model->objectCount = 1;
    furniture.SetModelData(std::move(model));
}

} // namespace

// Defined here, where the forward-declared types are complete, so the unique_ptr members can
// destroy them.
BenchHome::~BenchHome() = default;

std::unique_ptr<BenchHome> BuildBenchHome(CScene& scene)
{
    auto home = std::make_unique<BenchHome>();
    // 5 x 400 = 2000 wide and 4 x 400 = 1600 deep, with the centre at (1000, 800).
    home->width = kRoomsAcross * kRoomSize;
    home->depth = kRoomsDeep * kRoomSize;
    home->centreX = home->width / 2.0f;
    home->centreZ = home->depth / 2.0f;

    // Outer walls get a window (80.0) and inner walls a door (70.0) at half their length. openings
    // counts only those the wall actually made.
    const auto addWall = [&home, &scene](int x0, int z0, int x1, int z1, bool outer) {
        auto wall = std::make_unique<CWall>();
        wall->SetHeight(kWallHeight);
        wall->SetEndpoints(CPlanPoint(x0, z0), CPlanPoint(x1, z1), CWall::kSquareBoth);
        const double middle = wall->GetLength() / 2.0;
        const bool made = outer ? wall->CreateWindow(middle, 80.0) != nullptr
                                : wall->CreateDoor(middle, 70.0) != nullptr;
        home->openings += made ? 1 : 0;
        wall->BuildMesh(0, 10000, 1000);
        scene.AddObject(wall.get());
        home->walls.push_back(std::move(wall));
    };
    // Six lines of five spans give 30 east-west walls, and seven lines of four spans give 28
    // north-south walls.
    for (int row = 0; row <= kRoomsDeep; ++row) {
        for (int col = 0; col < kRoomsAcross; ++col) {
            addWall(col * kRoomSize, row * kRoomSize, (col + 1) * kRoomSize, row * kRoomSize,
                row == 0 || row == kRoomsDeep);
        }
    }
    // Walls on the first and last columns count as outer.
    for (int col = 0; col <= kRoomsAcross; ++col) {
        for (int row = 0; row < kRoomsDeep; ++row) {
            addWall(col * kRoomSize, row * kRoomSize, col * kRoomSize, (row + 1) * kRoomSize,
                col == 0 || col == kRoomsAcross);
        }
    }

    const MATERIAL3D ground = MakeMaterial("ground", 0.5f, 0.6f, 0.45f);
    const MATERIAL3D floor = MakeMaterial("floor", 0.8f, 0.7f, 0.55f);
    const MATERIAL3D ceiling = MakeMaterial("ceiling", 0.95f, 0.95f, 0.95f);
    // The ground reaches 3000 beyond the home on every side and lies one unit under the floors at
    // 0.
    home->surfaces.push_back(MakeSurface(19, ground, -3000.0f, -3000.0f, home->width + 3000.0f,
        home->depth + 3000.0f, -1.0f, false));
    // A floor at 0 and a ceiling at 300 for each of the 20 rooms, so 41 surfaces in all with the
    // ground.
    for (int row = 0; row < kRoomsDeep; ++row) {
        for (int col = 0; col < kRoomsAcross; ++col) {
            const float x0 = static_cast<float>(col * kRoomSize);
            const float z0 = static_cast<float>(row * kRoomSize);
            home->surfaces.push_back(
                MakeSurface(11125, floor, x0, z0, x0 + kRoomSize, z0 + kRoomSize, 0.0f, false));
            home->surfaces.push_back(MakeSurface(11127, ceiling, x0, z0, x0 + kRoomSize,
                z0 + kRoomSize, static_cast<float>(kWallHeight), true));
        }
    }
    for (auto& surface : home->surfaces)
        scene.AddObject(surface.get());

    const GLuint texture = MakeCheckerTexture();
    // Five pieces per room: one at the centre and four offset 110 diagonally. Room 7 is column 2,
    // row 1, with its centre at (1000, 600).
    const float offsets[5][2]
        = { { 0, 0 }, { -110, -110 }, { 110, -110 }, { -110, 110 }, { 110, 110 } };
    for (int room = 0; room < kRoomsAcross * kRoomsDeep; ++room) {
        const float cx = (room % kRoomsAcross) * kRoomSize + kRoomSize / 2.0f;
        const float cz = (room / kRoomsAcross) * kRoomSize + kRoomSize / 2.0f;
        for (const auto& offset : offsets) {
            auto piece = std::make_unique<CFurniture>();
            piece->SetModelName(QStringLiteral("bench-torus"));
            // Only the first piece builds the mesh and model record; the other 99 copy them from
            // it.
            if (home->furniture.empty())
                BuildFurnitureMesh(*piece, texture);
            else
                piece->CopyMeshFrom(*home->furniture.front());
            piece->SetHeight(24.0);
            piece->SetElevation(40.0);
            piece->SetPosition(cx + offset[0], cz + offset[1]);
            // The angle is (pieces so far x 37) % 360; the eleventh piece gets 370 % 360 = 10.
            piece->SetAngle(static_cast<double>((home->furniture.size() * 37) % 360));
            // Position and angle are set first, so the transform uses both before the piece joins
            // the scene.
            piece->UpdateTransform();
            scene.AddObject(piece.get());
            home->furniture.push_back(std::move(piece));
        }
    }
    return home;
}
