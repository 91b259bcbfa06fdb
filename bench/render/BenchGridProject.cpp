/*
 * Builds the render benchmark's project. A GridDesign is filled in and BuildGridDesign lays it
 * into a fresh CDataModel, which is first made the global data model and the source of wall ids.
 * The pieces of furniture are then walked in order: the first of every ten positions gets a
 * generated grid mesh and its own striped texture, and the rest copy the mesh of the first piece
 * of their group. The destructor undoes the global settings and deletes the textures, so it needs
 * the GL context current.
 */
#include "BenchGridProject.h"

#include "building/DataModel.h"
#include "building/Floor.h"
#include "building/Furniture.h"
#include "building/Ground.h"
#include "core/Globals.h"
#include "core/Material3D.h"
#include "core/ModelData.h"
#include "core/SceneHooks.h"
#include "projectfiles/GridDesign.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace {

// 16 cells of 400 units per side, so the grid spans 6400 in x and in z.
constexpr int kCells = 16;
constexpr int kCellSize = 400;
constexpr int kFurniture = 1000;
constexpr int kModels = 10;
// Vertices along each side of a model's grid: 2 x 31 x 31 = 1922 triangles.
constexpr int kModelSide = 32;

// The stripes of the XML benchmark's model pictures, uploaded with mipmaps.
GLuint StripedTexture(int seed)
{
    // Sixteen bands of 32 pixels each cover the whole image. Band i of seed s has hue (s x 37 + i
    // x 11) % 360; for seed 1, band 2 that is 59.
    QImage image(512, 512, QImage::Format_RGBA8888);
    QPainter painter(&image);
    for (int i = 0; i < 16; ++i)
        painter.fillRect(0, i * 32, 512, 32, QColor::fromHsv((seed * 37 + i * 11) % 360, 120, 200));
    painter.end();
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width(), image.height(), 0, GL_RGBA,
        GL_UNSIGNED_BYTE, image.constBits());
    // Mipmaps are made from level 0 after the upload, and then the binding is cleared.
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

// The XML benchmark's model: a grid with a bumpy height, one textured material, scaled as a
// model without a size of its own is (its largest side 200).
void BuildModelMesh(CFurniture& furniture, GLuint texture)
{
    // 31 cell spans of 200 / 31 (about 6.45) each make the grid 200 across. x and z run from -16 x
    // scale to 15 x scale. The height (i x j) % 7 x scale stays between 0 and about 38.7.
    const float scale = 200.0f / float(kModelSide - 1);
    std::vector<float>& vertices = furniture.EditVertices();
    std::vector<float>& normals = furniture.EditNormals();
    std::vector<float>& texCoords = furniture.EditTexCoords();
    for (int i = 0; i < kModelSide; ++i) {
        for (int j = 0; j < kModelSide; ++j) {
            vertices.insert(vertices.end(),
                { (float(i) - kModelSide / 2.0f) * scale, float((i * j) % 7) * scale,
                    (float(j) - kModelSide / 2.0f) * scale });
            // Every normal points straight up, whatever the bumps.
            normals.insert(normals.end(), { 0.0f, 1.0f, 0.0f });
            texCoords.insert(
                texCoords.end(), { float(i) / float(kModelSide), float(j) / float(kModelSide) });
        }
    }
    MATERIAL3D skin;
    skin.SetName("skin");
    skin.SetDiffuse(0.8f, 0.8f, 0.8f);
    skin.SetAmbient(0.5f, 0.5f, 0.5f);
    skin.SetSpecular(0.1f, 0.1f, 0.1f);
    skin.SetTextureSlot(0);
    // operator[] creates the skin's list. Slot 0 refers to the one texture name set at 416.
    std::vector<unsigned int>& list = furniture.EditIndexLists()[skin];
    const auto at = [](int a, int b) { return static_cast<unsigned int>(a * kModelSide + b); };
    // Two triangles per cell over 31 x 31 cells give 1922 triangles, with vertex (i, j) at index i
    // x 32 + j.
    for (int i = 0; i + 1 < kModelSide; ++i) {
        for (int j = 0; j + 1 < kModelSide; ++j)
            list.insert(list.end(),
                { at(i, j), at(i + 1, j), at(i, j + 1), at(i + 1, j), at(i + 1, j + 1),
                    at(i, j + 1) });
    }
    furniture.SetTextureNames(&texture, 1, false);
    // The vertices were changed in place, so any kept box is dropped.
    furniture.InvalidateBoundingBox();
}

int NextWallId()
{
    // Falls back to 0 while no data model is set.
    return g_pDataModel ? g_pDataModel->NextWallId() : 0;
}

} // namespace

BenchGridProject::~BenchGridProject()
{
    // Resets the global pointer only while it still points at this model, so a later model stays
    // set.
    if (model) {
        model->Clear();
        if (g_pDataModel == model.get())
            g_pDataModel = nullptr;
    }
    SetWallIdSource(nullptr);
    if (!textures.empty())
        glDeleteTextures(GLsizei(textures.size()), textures.data());
}

std::unique_ptr<BenchGridProject> BuildBenchGridProject()
{
    auto project = std::make_unique<BenchGridProject>();
    project->model = std::make_unique<CDataModel>();
    // Set before building, so any wall id asked for during BuildGridDesign comes from this model
    // through NextWallId.
    g_pDataModel = project->model.get();
    SetWallIdSource(&NextWallId);
    GridDesign grid;
    grid.cells = kCells;
    grid.cellSize = kCellSize;
    grid.furniture = kFurniture;
    grid.doorModel = [](int) { return QString(); };
    // Furniture model names cycle through m0 to m9. Doors get an empty name.
    grid.furnitureModel = [](int i) { return QStringLiteral("m%1").arg(i % kModels); };
    BuildGridDesign(*project->model, grid);

    std::vector<CFurniture*> firstOfModel(kModels, nullptr);
    int index = 0;
    for (CFurniture* furniture : project->model->GetFurniture()) {
        // Groups pieces by their position in iteration order modulo 10, giving ten textures once
        // there are at least ten pieces.
        const int m = index++ % kModels;
        if (!firstOfModel[size_t(m)]) {
            project->textures.push_back(StripedTexture(m));
            BuildModelMesh(*furniture, project->textures.back());
            firstOfModel[size_t(m)] = furniture;
        } else {
            furniture->CopyMeshFrom(*firstOfModel[size_t(m)]);
        }
    }
    // The ground the 3D views lay under the walls, as the editor shows it after opening.
    if (CFloor* ground = project->model->GetDefaultFloor()) {
        ground->SetCastShadow(false);
        LayGround(*ground, project->model->GetWalls());
        AddObjectToScene(ground);
    }
    // 16 x 400 / 2 = 3200 on both axes.
    project->centreX = project->centreZ = kCells * kCellSize / 2.0f;
    return project;
}
