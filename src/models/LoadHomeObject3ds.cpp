/*
 * Turns a loaded 3DS model into a home object's flat vertex arrays and per-material index lists,
 * and makes or shares the model's textures. BuildHomeObjectMesh walks the non-shadow parts twice.
 * The first pass counts vertices and faces per material for reservation. The second appends
 * positions, normals and coordinates and routes each face's indices, offset by the vertices before
 * it, into the list for its material's name. ApplyMesh loads textures, replaces the object's
 * geometry and hands it the model. Shared3dsTextureMaker lets objects whose models name the same
 * texture files in the same order share one set of texture names: PrepareFor starts picture
 * workers, PicturesReady waits on them, and MakeFor builds the first set or copies it.
 */
#include "models/LoadHomeObject3ds.h"

#include "core/Color.h"
#include "core/Globals.h"
#include "core/HomeObject.h"
#include "models/AnimLoader3ds.h"
#include "models/Prepared3dsModel.h"
#include "models/ReserveForWriting.h"
#include "models/TexturePicture.h"
#include "models/TexturePictureWorkers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Shadow meshes of catalogue models ("..._Shadow01") are not drawn; they still count in the box.
bool IsShadowMesh(const t3DObject& object)
{
    return std::strstr(object.name, "_Sha") || std::strstr(object.name, "_sha");
}

// The home object's material for a model material. Only a material that names a texture file
// is textured; its slot is its index in the model's texture names, which are made from the
// pictures in the model's own folder.
MATERIAL3D MakeMaterial(const tMaterialInfo& info)
{
    MATERIAL3D material;
    material.SetName(info.name);
    // Without a texture path, the texture file and slot keep MATERIAL3D's defaults.
    if (!info.texturePath.empty()) {
        material.SetTextureFile(info.texturePath.c_str());
        material.SetTextureSlot(info.textureIndex);
    }
    const auto colour
        = [](const unsigned char rgb[3]) { return CColor(rgb[0], rgb[1], rgb[2], 1.0f); };
    material.SetAmbient255(colour(info.ambient));
    material.SetDiffuse255(colour(info.diffuse));
    material.SetSpecular255(colour(info.specular));
    // The file gives percentages; the material takes shininess as 0 to 1.
    material.SetShininess(std::clamp(info.shininess / 100.0f, 0.0f, 1.0f));
    // The value is clamped to 0..100 first, then subtracted from 100. Example: a file transparency
    // of 30 is passed as 70, and 120 gives 0.
    material.SetTransparency(100.0f - std::clamp(info.transparency, 0.0f, 100.0f));
    return material;
}

// Appends count vectors of floats (CVector3, VECTOR2D) to the flat array.
template <typename Vector>
void AppendFloats(std::vector<float>& array, const Vector* from, std::size_t count)
{
    // The append below copies bytes, so the element type must be made only of floats.
    static_assert(sizeof(Vector) % sizeof(float) == 0 && std::is_standard_layout_v<Vector>,
        "a plain run of floats");
    const std::size_t at = array.size();
    // Grows by count times the floats per element; four three-float vectors add 12.
    array.resize(at + count * (sizeof(Vector) / sizeof(float)));
    // Skipped for zero because data() of an empty vector may be null, and memcpy must not be given
    // null.
    if (count > 0)
        std::memcpy(array.data() + at, from, count * sizeof(Vector));
}

// The lists are reserved for every face: three plain appends, no range insert per face.
void AppendTriangle(std::vector<unsigned int>& indices, unsigned int base, const tTriangleFace& face)
{
    // base shifts the part's local indices into the shared arrays. Example: with base 100, face
    // (0, 1, 2) becomes 100, 101, 102.
    indices.push_back(base + static_cast<unsigned int>(face.vertIndex[0]));
    indices.push_back(base + static_cast<unsigned int>(face.vertIndex[1]));
    indices.push_back(base + static_cast<unsigned int>(face.vertIndex[2]));
}

struct MaterialList
{
    MATERIAL3D material;
    std::vector<unsigned int> indices;
    // The lowest model material index routed into this list; it orders the lists at the end.
    std::size_t firstMaterialIndex = 0;
};

} // namespace

HomeObjectMesh BuildHomeObjectMesh(const tModelData& model)
{
    const std::vector<std::shared_ptr<tMaterialInfo>>& materials = model.materials;
    const std::size_t materialCount = materials.size();

    std::size_t vertexTotal = 0;
    // Always has at least one slot, so the default list of a model without materials has a count.
    // Faces whose index is out of range count under material 0, and negative indices are out of
    // range after the cast.
    std::vector<std::size_t> facesPerMaterial(std::max<std::size_t>(materialCount, 1), 0);
    for (const t3DObject& part : model.objects) {
        if (IsShadowMesh(part))
            continue;
        // These counts include faces the range check later skips, so the reservations are upper
        // bounds.
        vertexTotal += part.vertices.size();
        for (const tTriangleFace& face : part.faces) {
            const std::size_t m = static_cast<std::size_t>(face.materialIndex);
            ++facesPerMaterial[m < materialCount ? m : 0];
        }
    }

    std::vector<float> vertices;
    std::vector<float> normals;
    std::vector<float> texCoords;
    ReserveForWriting(vertices, vertexTotal * 3);
    ReserveForWriting(normals, vertexTotal * 3);
    ReserveForWriting(texCoords, vertexTotal * 2);

    // Lists in the order they are made; materials of one name share a list.
    std::vector<MaterialList> lists;
    std::unordered_map<std::string, std::size_t> listByName;
    // SIZE_MAX marks a material not yet tied to a list, so each material's name lookup runs once.
    std::vector<std::size_t> listOfMaterial(materialCount, SIZE_MAX);
    // Creates a material's list on first use. A name already seen joins that list: its reservation
    // grows by this material's faces, and its order key drops to the smaller index, because lists
    // are created in face order, not material order. Example: materials 0 Wood, 1 Metal, 2 Wood
    // give two lists, and material 2 adds to the first.
    const auto listFor = [&](std::size_t m) -> MaterialList& {
        std::size_t& list = listOfMaterial[m];
        if (list == SIZE_MAX) {
            const tMaterialInfo& info = *materials[m];
            const auto inserted = listByName.emplace(info.name, lists.size());
            if (inserted.second) {
                lists.push_back({ MakeMaterial(info), {}, m });
                ReserveForWriting(lists.back().indices, facesPerMaterial[m] * 3);
            } else {
                MaterialList& shared = lists[inserted.first->second];
                ReserveForWriting(shared.indices, shared.indices.size() + facesPerMaterial[m] * 3);
                shared.firstMaterialIndex = std::min(shared.firstMaterialIndex, m);
            }
            list = inserted.first->second;
        }
        return lists[list];
    };

    // The count of vertices in earlier non-shadow parts, which is this part's first vertex in the
    // shared arrays.
    unsigned int base = 0;
    for (const t3DObject& part : model.objects) {
        if (IsShadowMesh(part))
            continue;
        const std::size_t vertexCount = part.vertices.size();
        // Normals are taken only when there is exactly one per vertex; otherwise each vertex gets
        // (0, 1, 0).
        const bool hasNormals = part.normals.size() == vertexCount;
        // Whole arrays at once: the vectors are plain runs of floats.
        AppendFloats(vertices, part.vertices.data(), vertexCount);
        if (hasNormals) {
            AppendFloats(normals, part.normals.data(), vertexCount);
        } else {
            for (std::size_t i = 0; i < vertexCount; ++i)
                normals.insert(normals.end(), { 0.0f, 1.0f, 0.0f });
        }
        // Faces come checked from the reader; model data made elsewhere is checked here.
        const auto inMesh = [vertexCount](const tTriangleFace& face) {
            for (int index : face.vertIndex) {
                if (index < 0 || static_cast<std::size_t>(index) >= vertexCount)
                    return false;
            }
            return true;
        };
        // One coordinate pair per vertex, so the arrays always line up: cut or padded with 0.
        const std::size_t mapped = std::min(vertexCount, part.texCoords.size());
        AppendFloats(texCoords, part.texCoords.data(), mapped);
        // Example: 5 vertices with 3 pairs copy 6 floats and add 4 zeros.
        texCoords.resize(texCoords.size() + (vertexCount - mapped) * 2, 0.0f);

        // Out-of-range material indices go to material 0 here, matching the count above.
        if (materialCount > 0) {
            MaterialList* current = nullptr;
            int currentIndex = -1;
            for (const tTriangleFace& face : part.faces) {
                if (!inMesh(face))
                    continue;
                // The lookup runs only when the index changes; !current forces it for the first
                // face even when that face's index equals the starting -1.
                if (face.materialIndex != currentIndex || !current) {
                    currentIndex = face.materialIndex;
                    const std::size_t m = static_cast<std::size_t>(currentIndex);
                    current = &listFor(m < materialCount ? m : 0);
                }
                AppendTriangle(current->indices, base, face);
            }
        } else if (!part.faces.empty()) {
            // With no materials, one default-material list, created at the first part that has
            // faces, takes the faces of every part.
            if (lists.empty()) {
                lists.push_back({ MATERIAL3D(), {}, 0 });
                ReserveForWriting(lists.back().indices, facesPerMaterial[0] * 3);
            }
            std::vector<unsigned int>& indices = lists.front().indices;
            for (const tTriangleFace& face : part.faces) {
                if (!inMesh(face))
                    continue;
                AppendTriangle(indices, base, face);
            }
        }
        // Added even when all of a part's faces were skipped, because its vertices were appended
        // regardless.
        base += static_cast<unsigned int>(vertexCount);
    }

    // Unique names "Mtl_%d" in the order of the file's materials. The map orders its keys by
    // name, so it is built from the final names rather than renamed in place.
    std::stable_sort(lists.begin(), lists.end(), [](const MaterialList& a, const MaterialList& b) {
        return a.firstMaterialIndex < b.firstMaterialIndex;
    });
    HomeObjectMesh mesh;
    for (MaterialList& list : lists) {
        list.material.SetName(NextMaterialName().toLatin1().constData());
        // Each index list is moved out; lists is not read after this loop.
        mesh.indexLists.Edit().emplace(list.material, std::move(list.indices));
    }
    // For every vertex the three arrays hold 3, 3 and 2 floats respectively.
    mesh.vertices = std::move(vertices);
    mesh.normals = std::move(normals);
    mesh.texCoords = std::move(texCoords);
    return mesh;
}

namespace {

void ApplyMesh(CHomeObject& object, HomeObjectMesh mesh, std::unique_ptr<tModelData> model,
    const std::vector<PreparedTexture>& textures)
{
    // Read here because model is moved into the object at the end.
    const std::size_t materialCount = model->materials.size();
    C3dsAnimLoader::LoadTextures(*model, textures);

    // Textures are loaded into the model while it is still held here. The old geometry is reset
    // before the new arrays go in, and the model is handed over last.
    object.ResetGeometry();
    object.SetMeshArrays(std::move(mesh));
    if (materialCount > 0)
        object.SetTextureNames(model->textureNames.data(), static_cast<int>(materialCount));
    else
        object.SetTextureNames(nullptr, 0);
    object.SetAnimLoader(nullptr);
    // The object takes ownership, so model is empty afterwards.
    object.SetModelData(std::move(model));
}

} // namespace

void ApplyHomeObjectMesh(
    CHomeObject& object, HomeObjectMesh mesh, std::unique_ptr<tModelData> model)
{
    // Passes an empty list of prepared textures.
    ApplyMesh(object, std::move(mesh), std::move(model), {});
}

void FillHomeObjectFromPrepared3ds(
    CHomeObject& object, std::unique_ptr<tModelData> model, const std::vector<PreparedTexture>& textures)
{
    // Built in its own statement because the build reads *model, which the next call moves away.
    HomeObjectMesh mesh = BuildHomeObjectMesh(*model);
    ApplyMesh(object, std::move(mesh), std::move(model), textures);
}

void FillHomeObjectFrom3dsModel(CHomeObject& object, std::unique_ptr<tModelData> model)
{
    HomeObjectMesh mesh = BuildHomeObjectMesh(*model);
    ApplyHomeObjectMesh(object, std::move(mesh), std::move(model));
}

// Does nothing without model data or materials. Unlike ApplyMesh, it passes textureNames.size() as
// the count.
void Make3dsTextures(CObject& object)
{
    tModelData* model = object.GetModelData();
    if (!model || model->materials.empty())
        return;
    C3dsAnimLoader::LoadTextures(*model);
    object.SetTextureNames(
        model->textureNames.data(), static_cast<int>(model->textureNames.size()));
}

namespace {

// The texture files of the model's materials in order: the key copies of one model share.
std::vector<std::string> TextureFiles(const tModelData& model)
{
    std::vector<std::string> files;
    files.reserve(model.materials.size());
    // A null material gives an empty entry, which keeps each file at its material's position.
    for (const auto& material : model.materials)
        files.push_back(material ? material->texturePath : std::string());
    return files;
}

} // namespace

Shared3dsTextureMaker::Shared3dsTextureMaker() = default;
Shared3dsTextureMaker::~Shared3dsTextureMaker() = default;

// Queues every file of each distinct file list not yet made, starts the workers and keeps them,
// replacing any earlier set. The models set removes duplicates within this call, and m_made skips
// lists an earlier MakeFor handled.
void Shared3dsTextureMaker::PrepareFor(
    const std::vector<CObject*>& objects, const TextureLevelOneFits& fits)
{
    auto pictures = std::make_unique<TexturePictureWorkers>(fits);
    std::set<std::vector<std::string>> models;
    for (const CObject* object : objects) {
        const tModelData* model = object ? object->GetModelData() : nullptr;
        if (!model || model->materials.empty())
            continue;
        std::vector<std::string> files = TextureFiles(*model);
        if (m_made.count(files) != 0 || !models.insert(files).second)
            continue;
        // A file is taken once for every model that names it.
        for (const std::string& file : files)
            pictures->Add(file);
    }
    pictures->Start();
    m_pictures = std::move(pictures);
}

// Returns true when there is nothing to wait for: no workers, no materials, or a list already
// made. Otherwise waits on each named file until the deadline and returns false at the first file
// not ready.
bool Shared3dsTextureMaker::PicturesReady(const CObject& object, QDeadlineTimer deadline)
{
    const tModelData* model = object.GetModelData();
    if (!m_pictures || !model || model->materials.empty())
        return true;
    const std::vector<std::string> files = TextureFiles(*model);
    if (m_made.count(files) != 0)
        return true;
    for (const std::string& file : files) {
        // Empty names have no picture to wait for.
        if (!file.empty() && !m_pictures->Wait(file, deadline))
            return false;
    }
    return true;
}

// The first object with a given file list builds its textures and is recorded in m_made; later
// objects with the same list copy that object's names and count. Only a pointer is kept, so the
// recorded object must outlive those later calls.
void Shared3dsTextureMaker::MakeFor(CObject& object)
{
    tModelData* model = object.GetModelData();
    if (!model || model->materials.empty())
        return;
    std::vector<std::string> files = TextureFiles(*model);
    const auto made = m_made.find(files);
    if (made == m_made.end()) {
        if (m_pictures) {
            // Pictures the workers did not make are read here, as without them.
            std::vector<PreparedTexture> prepared(files.size());
            for (std::size_t i = 0; i < files.size(); ++i) {
                if (!files[i].empty() && !m_pictures->Take(files[i], prepared[i]))
                    prepared[i].picture = ReadTexturePicture(QString::fromStdString(files[i]));
            }
            C3dsAnimLoader::LoadTextures(*model, prepared);
            object.SetTextureNames(
                model->textureNames.data(), static_cast<int>(model->textureNames.size()));
        } else {
            // With no workers from PrepareFor, the textures are made directly.
            Make3dsTextures(object);
        }
        // Recorded after either branch, so the next object with these files shares them.
        m_made.emplace(std::move(files), &object);
        return;
    }
    const CObject& first = *made->second;
    object.ShareTextureNamesFrom(first);
    if (const tModelData* firstModel = first.GetModelData()) {
        // The model's own names and count are overwritten with the first model's, so both describe
        // the same textures.
        model->textureNames = firstModel->textureNames;
        model->textureCount = firstModel->textureCount;
    }
}

void LoadHomeObjectFrom3ds(CHomeObject* object, const QString& path)
{
    // The model is imported even without an object; with a null object it is never taken from the
    // loader.
    C3dsAnimLoader loader;
    loader.Import(path);
    if (object)
        FillHomeObjectFrom3dsModel(*object, loader.TakeModel());
}
