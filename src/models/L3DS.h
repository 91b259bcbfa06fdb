#pragma once

// The second 3DS reader: reads a whole file into memory and walks its chunks into plain objects
// (meshes with smoothed normals and tangents, materials, lights). It feeds the normalised model
// (C3DModel); the loader that fills home objects is the other one (AnimLoader3ds).
//
// Every chunk is read inside its parent: a chunk shorter than its own header or reaching past its
// parent ends the walk of that parent, values are read only when they end inside the buffer, and
// counts are cut to what the chunk holds, so any input terminates without reading out of bounds.

#include "models/LMesh.h"
#include "models/LObjects.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class LImporter
{
public:
    LImporter() = default;
    LImporter(const LImporter&) = default;
    LImporter& operator=(const LImporter&) = default;
    virtual ~LImporter() = default;

    virtual bool LoadFile(const char* path) = 0;
    // Empties the three lists and sets the post-processing level back to 2.
    virtual void Clear();

    std::uint32_t GetMeshCount() const { return std::uint32_t(m_meshes.size()); }
    std::uint32_t GetLightCount() const { return std::uint32_t(m_lights.size()); }
    std::uint32_t GetMaterialCount() const { return std::uint32_t(m_materials.size()); }
    const LMesh& GetMesh(std::uint32_t index) const { return m_meshes[index]; }
    const LLight& GetLight(std::uint32_t index) const { return m_lights[index]; }
    const LMaterial& GetMaterial(std::uint32_t index) const { return m_materials[index]; }
    // The first object of that name, or null.
    const LMesh* MeshByName(const std::string& name) const;
    const LMaterial* MaterialByName(const std::string& name) const;
    const LLight* LightByName(const std::string& name) const;

    int GetOptimizationLevel() const { return m_optimizationLevel; }
    void SetOptimizationLevel(int level) { m_optimizationLevel = level; }

protected:
    std::vector<LLight> m_lights;
    std::vector<LMesh> m_meshes;
    std::vector<LMaterial> m_materials;
    int m_optimizationLevel = 2;
};

class L3DS : public LImporter
{
public:
    // Seek modes of MoveTo.
    static constexpr int kSeekSet = 1900;
    static constexpr int kSeekCurrent = 1901;

    struct Chunk
    {
        std::uint16_t id = 0;
        std::uint32_t start = 0; // first byte after the 6-byte header
        std::uint32_t end = 0; // one past the last byte
    };

    L3DS() = default;
    explicit L3DS(const char* path);
    L3DS(const L3DS&) = delete;
    L3DS& operator=(const L3DS&) = delete;
    ~L3DS() override = default;

    // The path is UTF-8. False when the file cannot be read or is not a 3DS file (no 0x4D4D chunk
    // first, or no 0x3D3D editor chunk inside it).
    bool LoadFile(const char* path) override;
    // The same on bytes in memory.
    bool LoadFromMemory(const unsigned char* data, std::size_t size);

    // --- the readers at the read position (public for tests) ------------------------------------

    // Each returns 0 and stays put when the value does not end inside the buffer.
    std::uint8_t ReadByte8();
    std::uint16_t ReadUInt16();
    std::int32_t ReadInt32();
    float ReadFloat32();
    // Up to n - 1 bytes up to a NUL, terminated; the rest of a longer text and its NUL are
    // skipped, never past limit (the end of the enclosing chunk).
    void ReadCString(char* buffer, int n, std::uint32_t limit);
    void MoveTo(std::int64_t offset, int mode);
    std::uint32_t Position() const { return m_pos; }
    // The header at the read position; false (position unchanged) when it does not fit in the
    // parent or its length is shorter than the header itself.
    bool ReadChunkHeader(Chunk& chunk, std::uint32_t parentEnd);
    // From the read position, the next chunk of the parent with the wanted id (the position is
    // then at its data); false when the parent ends first or holds a malformed chunk.
    bool FindSubChunk(std::uint16_t id, const Chunk& parent, Chunk& found);

private:
    bool ParseFile();
    // The next chunk of the parent from the read position; false at its end.
    bool NextChunk(const Chunk& parent, Chunk& chunk);
    LColor3 ReadColorChunk(const Chunk& chunk);
    float ReadPercentChunk(const Chunk& chunk);
    // The first sub-chunk at a chunk's data, read as a colour or a percentage.
    LColor3 ReadFirstColour(const Chunk& chunk);
    float ReadFirstPercent(const Chunk& chunk);
    void ReadMaterial(const Chunk& parent);
    void ReadMap(const Chunk& parent, LMap& map);
    void ReadMesh(const Chunk& parent, const std::string& name);
    void ReadFaceList(const Chunk& parent, LMesh& mesh);
    void ReadLight(const Chunk& parent, const std::string& name);
    void ReadKeyframeNode(const Chunk& parent);
    bool Fits(std::uint32_t width) const;

    const unsigned char* m_buffer = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_pos = 0;
};
