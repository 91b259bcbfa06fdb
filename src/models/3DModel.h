#pragma once

// A 3DS model turned into a compact mesh for immediate-mode drawing at any size: read through the
// second 3DS reader (L3DS), its materials made MATERIAL3D records with textures from the texture
// cache, its faces grouped by material, and its geometry centred, stretched to the unit cube and
// turned from the file's z-up axes to the system's y-up axes; the model's own proportions are
// kept apart. The model cache (CModelMan) owns these and shares them among furniture.
//
// The ".3dm" cache file holds the same content packed (no header, little-endian): a reader that
// checks every count against the bytes left, and the writer.

#include "core/Material3D.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class L3DS;

class C3DModel
{
public:
    struct Vertex
    {
        float position[3] = { 0.0f, 0.0f, 0.0f };
        float normal[3] = { 0.0f, 0.0f, 0.0f };
        float uv[2] = { 0.0f, 0.0f };
    };
    using Triangle = std::array<std::uint16_t, 3>;
    struct Group
    {
        int materialIndex = -1; // -1: the default material (always the last group)
        std::vector<Triangle> triangles;
    };
    struct Mesh
    {
        std::vector<Vertex> vertices;
        std::vector<Group> groups;
    };

    C3DModel();
    virtual ~C3DModel();
    C3DModel(const C3DModel&) = delete;
    C3DModel& operator=(const C3DModel&) = delete;

    // Reads g_szCurrentPath followed by the relative path (UTF-8). False (the model then empty)
    // when the file cannot be read as 3DS.
    bool LoadFrom3ds(const char* relativePath);
    // The same from a reader that has loaded a file.
    void LoadFrom(const L3DS& reader);

    // Draws every mesh at the size (x, y, z extents), or at the proportions when size is null.
    void Draw(const float* size = nullptr) const;

    float GetScaleX() const { return m_proportions[0]; }
    float GetScaleY() const { return m_proportions[1]; }
    float GetScaleZ() const { return m_proportions[2]; }
    // The box as read from the file: minimum x, y, z, maximum x, y, z.
    const float* GetBox() const { return m_box; }
    // Proportions (a, b, c) and the box -(a, b, c) .. (a, b, c).
    void SetProportions(float a, float b, float c);

    int GetMeshCount() const { return int(m_meshes.size()); }
    const Mesh& GetMesh(int index) const { return m_meshes[size_t(index)]; }
    int GetMaterialCount() const { return int(m_materials.size()); }
    const MATERIAL3D& GetMaterial(int index) const { return m_materials[size_t(index)]; }

    // Lets go of meshes and materials (and the materials' textures).
    void Free();

    // The path must contain ".3dm". False for a file that cannot be opened or does not hold a
    // whole, consistent model; the content is replaced only on success.
    bool Load3dm(const char* path);
    // False when the file cannot be written completely.
    bool Save3dm(const char* path) const;

private:
    void Normalise();

    float m_proportions[3] = { 0.0f, 0.0f, 0.0f };
    float m_box[6] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    std::vector<Mesh> m_meshes;
    std::vector<MATERIAL3D> m_materials;
};
