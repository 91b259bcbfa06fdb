#pragma once

#include "core/CopyOnWrite.h"
#include "core/Vector.h"

#include <memory>
#include <string>
#include <vector>

// The records a home object keeps of the 3DS model its mesh was read from. Copies of a record
// share its geometry arrays until one of them changes its own (CopyOnWrite): the per-object
// shadow state in the faces and the vertices a scale multiplies become private to that copy.

struct tTriangleFace
{
    int vertIndex[3] = {0, 0, 0};
    // Per edge e (vertex e to e + 1): 0 for none, else the neighbouring face's index + 1.
    int neighbour[3] = {0, 0, 0};
    float plane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool lit = false;
    int materialIndex = 0;
};

struct tMaterialInfo
{
    char name[255] = {};
    char textureFile[255] = {};
    float shininess = 0.0f;
    float transparency = 0.0f;
    unsigned char ambient[3] = {0, 0, 0};
    unsigned char diffuse[3] = {0, 0, 0};
    unsigned char specular[3] = {0, 0, 0};
    int textureIndex = 0;
    // The image actually used for the texture: the plain file name inside the model's folder,
    // resolved by the loader (UTF-8); empty when the material has no usable texture file.
    std::string texturePath;
};

struct t3DObject
{
    int vertexCount = 0;
    int faceCount = 0;
    int texCoordCount = 0;
    int materialIndex = 0;
    bool hasTexture = false;
    char name[255] = {};
    CopyOnWrite<std::vector<CVector3>> vertices;
    CopyOnWrite<std::vector<CVector3>> normals;
    CopyOnWrite<std::vector<VECTOR2D>> texCoords;
    CopyOnWrite<std::vector<tTriangleFace>> faces;
    // The shadow volume last built for this object alone.
    std::vector<unsigned int> volumeIndices;
    std::vector<float> volumeVertices;

    // Keyframe data; the loader skips the keyframe section, so these stay empty and zero.
    int positionKeyCount = 0;
    int rotationKeyCount = 0;
    int scaleKeyCount = 0;
    CVector3 pivot;
    std::vector<CVector3> positions;
    std::vector<CVector3> rotationAxes;
    std::vector<float> rotationAngles;
    std::vector<CVector3> scales;
    short nodeId = -1;
    t3DObject* parent = nullptr; // not owned
    bool nodeFlag1 = false;
    bool nodeFlag2 = false;

    // Copies name, counts, texture flag, vertices, normals and faces (shared until changed); not
    // the texture coordinates.
    t3DObject DeepCopyFrom(const t3DObject& source);
};

// True for the ready-made shadow meshes of a model, whose names hold "_Sha", "_sha" or "_Shad"
// (the first covers the third): they never take part in shadow volumes.
bool IsShadowMeshName(const char* name);
bool IsShadowMeshRecord(const t3DObject& object);

struct tModelData
{
    int objectCount = 0;
    int materialCount = 0;
    int frameCount = 0;
    int currentFrame = 0;
    std::vector<std::shared_ptr<tMaterialInfo>> materials;
    std::vector<t3DObject> objects;
    std::string filePath; // UTF-8
    float masterScale = 0.0f;
    std::vector<int> nodeOrder;
    unsigned short nodeCount = 0;
    // GL names of the materials' textures, entry i for material i (0 where none was made); a
    // record only: the object that draws them owns the names (CObject::SetTextureNames).
    std::vector<unsigned int> textureNames;
    int textureCount = 0;

    // Appends copies of the source's objects (no materials); returns a copy of this model.
    tModelData CopyObjectsFrom(const tModelData& source);
};

// What a scale by f does to coordinates: every x, y and z multiplied by f, in place.
void ScaleCoordinates(std::vector<float>& coordinates, float f);
void ScaleModelVertices(tModelData& model, float f);
