#pragma once

#include "core/Object.h"
#include "models/TextureLevels.h"

#include <QDeadlineTimer>

#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CHomeObject;
class CObject;
struct PreparedTexture;
struct tModelData;
class TexturePictureWorkers;

// Reads a 3DS file into the home object: one vertex, normal and texture-coordinate array for the
// whole model (normalised into a box of side 1), one triangle index list per material, materials
// named "Mtl_%d" in the order of the file's materials, and the model records as the object's
// model data. Textures are made when a GL context is current, else only their slots are recorded
// (C3dsAnimLoader::LoadTextures on the GUI thread makes them later).
// Throws C3dsLoadError when the file cannot be read; the object is then left as it was.
void LoadHomeObjectFrom3ds(CHomeObject* object, const QString& path);

// The second half of the above for a model already read: fills the object from it and keeps it as
// the object's model data. Objects whose names mark them as shadow meshes are left out of the mesh.
void FillHomeObjectFrom3dsModel(CHomeObject& object, std::unique_ptr<tModelData> model);

// The same in two steps, for many objects of one model: the mesh arrays and material lists are
// built once, and each object shares them (and the model data's geometry) until it changes its
// own. Copies share their material names.
struct HomeObjectMesh : CObject::MeshArrays
{
};
HomeObjectMesh BuildHomeObjectMesh(const tModelData& model);
void ApplyHomeObjectMesh(
    CHomeObject& object, HomeObjectMesh mesh, std::unique_ptr<tModelData> model);
// Fills the object from a model read on a worker, making its textures from the prepared pictures.
void FillHomeObjectFromPrepared3ds(
    CHomeObject& object, std::unique_ptr<tModelData> model, const std::vector<PreparedTexture>& textures);

// Makes the GL textures of the object's 3DS materials in the current GL context and gives the
// object the new names; for models read on a loader thread, where no context was current. An
// object whose model data has no materials (a pasted copy) keeps the names it shares.
void Make3dsTextures(CObject& object);

// Make3dsTextures for many objects, once per model: objects whose materials name the same
// texture files, in the same order (copies of one model), share the names the first one made.
// The pictures can be read and made into levels on worker threads beforehand (PrepareFor); the
// textures are then only uploaded here.
class Shared3dsTextureMaker
{
public:
    Shared3dsTextureMaker();
    ~Shared3dsTextureMaker();
    Shared3dsTextureMaker(const Shared3dsTextureMaker&) = delete;
    Shared3dsTextureMaker& operator=(const Shared3dsTextureMaker&) = delete;

    // Starts reading the texture pictures of these objects' models on worker threads, each file
    // once, with the levels for the size limit fits describes. Call once, before MakeFor.
    void PrepareFor(const std::vector<CObject*>& objects, const TextureLevelOneFits& fits);
    // Whether the pictures MakeFor needs for the object are ready, waiting until the deadline at
    // most. Always true without PrepareFor.
    bool PicturesReady(const CObject& object, QDeadlineTimer deadline);
    void MakeFor(CObject& object);
    // Distinct texture sets made so far.
    int MadeCount() const { return static_cast<int>(m_made.size()); }

private:
    // Texture files of the materials in order; the object whose names the others share.
    std::map<std::vector<std::string>, CObject*> m_made;
    std::unique_ptr<TexturePictureWorkers> m_pictures;
};
