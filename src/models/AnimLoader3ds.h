#pragma once

#include "core/ModelData.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

class C3dsChunkReader;
struct PreparedTexture;

// Why a 3DS file could not be read: missing, not a 3DS file, a version we do not read, or a
// broken chunk structure. The message names the file.
class C3dsLoadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads a 3DS model file into model records (tModelData): one object record per named mesh,
// vertices turned into our axes (y up), a unit normal per vertex, everything scaled into a box of
// side 1 centred at the origin, and one material record per material chunk.
//
// Nothing in the file is trusted: every chunk must lie inside its parent, counts are cut to the
// bytes their chunk holds, faces naming vertices that do not exist are dropped, names are cut to
// their fields. A file that breaks the chunk structure fails as a whole. The loader does no UI and
// makes GL textures only in LoadTextures, and only when a GL context is current.
class C3dsAnimLoader
{
public:
    // Name fields of the records hold 254 bytes and the terminating NUL.
    static constexpr std::size_t kNameSize = 255;

    C3dsAnimLoader();
    ~C3dsAnimLoader();
    C3dsAnimLoader(const C3dsAnimLoader&) = delete;
    C3dsAnimLoader& operator=(const C3dsAnimLoader&) = delete;

    // Reads the file; throws C3dsLoadError on failure, leaving the previous model in place.
    void Import(const QString& path);
    // The same over bytes already in memory; path names the model's folder (for its textures)
    // and the file in messages.
    void ImportFromMemory(const unsigned char* data, std::size_t size, const QString& path);

    // Makes the GL textures of the materials when a GL context is current on this thread (on a
    // loader thread it only records the slots; call it again on the GUI thread). Returns the
    // material count.
    int LoadTextures();
    // The same for model data that an object already holds. Every call makes new GL names and
    // replaces the model's record of them; the object that draws them must take the new names
    // (CObject::SetTextureNames), which frees the old ones.
    static int LoadTextures(tModelData& model);
    // The same from pictures and levels prepared on a worker (Prepare3dsModel), entry i for
    // material i: only the upload happens here. Materials beyond the entries read their pictures.
    static int LoadTextures(tModelData& model, const std::vector<PreparedTexture>& prepared);

    // GL texture names, entry i for material i (0 where none was made); sized to the materials.
    const std::vector<unsigned int>& GetTextureNames() const;
    // Number of textures actually made by the last LoadTextures.
    int GetTextureCount() const;

    tModelData* GetModel() const { return m_model.get(); }
    // Hands the model over (to the object that keeps it); the loader is then empty.
    std::unique_ptr<tModelData> TakeModel();

    // One unit normal per vertex: the normalised sum of the unit normals of the faces that name
    // it, each pointing to the side from which its corners run counter-clockwise. A vertex with
    // no usable face normal (unused, or flat faces of zero area, or normals that cancel) gets
    // (0, 1, 0), so nothing is ever divided by zero. Faces naming missing vertices are passed by.
    static void BuildNormals(tModelData& model);

private:
    void WalkChunks(C3dsChunkReader& parent, int depth);
    void WalkObjectChunks(C3dsChunkReader& parent, t3DObject& object, int depth);
    void WalkMaterialChunks(C3dsChunkReader& parent, tMaterialInfo& material, int depth);
    void ReadVertexList(C3dsChunkReader& chunk, t3DObject& object);
    void ReadFaceList(C3dsChunkReader& chunk, t3DObject& object, int depth);
    void ReadFaceMaterials(C3dsChunkReader& chunk, t3DObject& object);
    void ReadMappingList(C3dsChunkReader& chunk, t3DObject& object);
    void DropFacesOutsideMesh(t3DObject& object);
    void NormalizeToUnitBox();
    void ResolveTexturePaths(const QString& modelPath);
    void ReportRepairs(const QString& path) const;

    std::unique_ptr<tModelData> m_model;
    // Scratch of the import under way; m_model is replaced only when it succeeds.
    std::unique_ptr<tModelData> m_reading;
    float m_boxMin[3];
    float m_boxMax[3];
    // First material of each name, for the face-material lists.
    std::unordered_map<std::string, int> m_materialByName;

    // What the import cut or dropped, reported once per file.
    struct Repairs
    {
        std::size_t countsCut = 0;
        std::size_t facesDropped = 0;
        std::size_t faceNumbersDropped = 0;
        std::size_t badNumbers = 0;
        std::size_t badTextureNames = 0;
    } m_repairs;
};
