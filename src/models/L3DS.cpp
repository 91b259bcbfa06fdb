/*
 * Loads a 3DS file into memory and walks its chunk tree with one shared read position, m_pos: each
 * handler reads a chunk from its start, and the loop that called it then moves m_pos to the
 * chunk's end, so a handler that reads too little or too much cannot put the walk out of step.
 * ParseFile checks the primary and editor chunks, reads all materials, then named objects (meshes
 * and lights), then key-frame object nodes, and last post-processes the meshes. Primitive reads
 * return zero rather than leave the buffer, and counts are cut with FittingCount to what a chunk
 * can hold.
 */
#include "models/L3DS.h"

#include "models/Chunk3ds.h"
#include "models/Chunk3dsIds.h"

#include <QFile>
#include <QString>
#include <QtDebug>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

namespace Id = Chunk3dsId;

// Longest texts the format stores in each place (a terminating NUL comes on top).
constexpr int kObjectNameSize = 100;
// These serve as buffer sizes for ReadCString, so each text keeps at most one byte less than its
// constant; a longer text is cut and its rest skipped.
constexpr int kMaterialNameSize = 30;
constexpr int kMapNameSize = 20;
constexpr int kNodeNameSize = 19;
constexpr std::uint32_t kHeaderSize = 6;
// Larger files are refused: positions are 32-bit.
constexpr qint64 kMaxFileSize = std::numeric_limits<std::int32_t>::max();

// How many items of the width fit between the position and the end.
std::uint32_t FittingCount(
    std::uint32_t wanted, std::uint32_t position, std::uint32_t end, std::uint32_t width)
{
    // Room is counted in whole items, and a position already at or past the end gives none: with
    // position 10, end 30 and width 12, room is 1, so a wanted 5 becomes 1.
    const std::uint32_t room = end > position ? (end - position) / width : 0;
    return std::min(wanted, room);
}

template <typename Object>
const Object* FindByName(const std::vector<Object>& objects, const std::string& name)
{
    for (const Object& object : objects) {
        if (object.GetName() == name)
            return &object;
    }
    return nullptr;
}

} // namespace

// --- importer
// --------------------------------------------------------------------------------------

void LImporter::Clear()
{
    m_lights.clear();
    m_meshes.clear();
    m_materials.clear();
    m_optimizationLevel = 2;
}

const LMesh* LImporter::MeshByName(const std::string& name) const
{
    return FindByName(m_meshes, name);
}

const LMaterial* LImporter::MaterialByName(const std::string& name) const
{
    return FindByName(m_materials, name);
}

const LLight* LImporter::LightByName(const std::string& name) const
{
    return FindByName(m_lights, name);
}

// --- file and buffer
// -------------------------------------------------------------------------------

L3DS::L3DS(const char* path)
{
    LoadFile(path);
}

bool L3DS::LoadFile(const char* path)
{
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Checked before readAll so an oversized file is never loaded; the bound is also what lets
    // LoadFromMemory narrow the size to 32 bits.
    if (file.size() > kMaxFileSize) {
        qWarning().noquote() << "3DS file" << file.fileName() << "is too large to read";
        return false;
    }
    const QByteArray bytes = file.readAll();
    // A short read fails the load rather than parsing a truncated file.
    if (bytes.size() != file.size())
        return false;
    return LoadFromMemory(
        reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()));
}

bool L3DS::LoadFromMemory(const unsigned char* data, std::size_t size)
{
    // The same bound as LoadFile, needed again here because this entry takes any size; past it the
    // uint32 cast below would wrap.
    if (size > std::size_t(kMaxFileSize))
        return false;
    // Clearing first means a failed parse leaves all three lists empty rather than holding the
    // previous file's objects.
    LImporter::Clear();
    m_buffer = data;
    m_size = std::uint32_t(size);
    m_pos = 0;
    const bool parsed = data && ParseFile();
    // The bytes belong to the caller; nothing refers to them after parsing.
    m_buffer = nullptr;
    m_size = 0;
    m_pos = 0;
    return parsed;
}

// --- primitive readers
// -----------------------------------------------------------------------------

bool L3DS::Fits(std::uint32_t width) const
{
    // m_pos is compared first so that m_size - m_pos cannot wrap.
    return m_pos <= m_size && m_size - m_pos >= width;
}

std::uint8_t L3DS::ReadByte8()
{
    if (!Fits(1))
        return 0;
    return m_buffer[m_pos++];
}

std::uint16_t L3DS::ReadUInt16()
{
    if (!Fits(2))
        return 0;
    const std::uint16_t value = C3dsChunkReader::DecodeU16(m_buffer + m_pos);
    m_pos += 2;
    return value;
}

std::int32_t L3DS::ReadInt32()
{
    if (!Fits(4))
        return 0;
    const std::uint32_t value = C3dsChunkReader::DecodeU32(m_buffer + m_pos);
    m_pos += 4;
    return std::int32_t(value);
}

float L3DS::ReadFloat32()
{
    if (!Fits(4))
        return 0.0f;
    const float value = C3dsChunkReader::DecodeFloat(m_buffer + m_pos);
    m_pos += 4;
    return value;
}

void L3DS::ReadCString(char* buffer, int n, std::uint32_t limit)
{
    limit = std::min(limit, m_size);
    // A temporary reader over [m_pos, limit) bounds ReadName by both the chunk and the buffer;
    // when the position is at or past limit the range is empty, a positive n yields an empty
    // string, and the position stays put.
    C3dsChunkReader text(m_buffer + m_pos, m_pos < limit ? limit - m_pos : 0);
    m_pos += std::uint32_t(text.ReadName(buffer, std::size_t(std::max(n, 0))));
}

void L3DS::MoveTo(std::int64_t offset, int mode)
{
    std::int64_t target = offset;
    // Any mode other than the two constants leaves the position alone; the target is clamped into
    // [0, m_size], so from position 10 a relative offset of -20 lands on 0.
    if (mode == kSeekCurrent)
        target += m_pos;
    else if (mode != kSeekSet)
        return;
    m_pos = std::uint32_t(std::clamp<std::int64_t>(target, 0, m_size));
}

bool L3DS::ReadChunkHeader(Chunk& chunk, std::uint32_t parentEnd)
{
    parentEnd = std::min(parentEnd, m_size);
    // The header must fit before anything is read; comparing m_pos first keeps parentEnd - m_pos
    // from wrapping.
    if (m_pos > parentEnd || parentEnd - m_pos < kHeaderSize)
        return false;
    const std::uint32_t at = m_pos;
    const std::uint16_t id = ReadUInt16();
    const std::uint32_t length = std::uint32_t(ReadInt32());
    // A chunk shorter than its header would be met again and again; one past its parent is cut.
    if (length < kHeaderSize || length > parentEnd - at) {
        // Rewinding keeps a rejected header from moving the position; for example, a chunk at 100
        // claiming 30 bytes in a parent ending at 120 is refused.
        m_pos = at;
        return false;
    }
    chunk.id = id;
    chunk.start = at + kHeaderSize;
    chunk.end = at + length;
    return true;
}

bool L3DS::NextChunk(const Chunk& parent, Chunk& chunk)
{
    return ReadChunkHeader(chunk, parent.end);
}

bool L3DS::FindSubChunk(std::uint16_t id, const Chunk& parent, Chunk& found)
{
    Chunk chunk;
    // Chunks with other ids are skipped whole, and a malformed header ends the search, which also
    // ends the caller's loop. On success the position is at the found chunk's data, and the caller
    // must move it to found.end before searching on.
    while (NextChunk(parent, chunk)) {
        if (chunk.id == id) {
            found = chunk;
            return true;
        }
        m_pos = chunk.end;
    }
    return false;
}

// --- colours and percentages
// -----------------------------------------------------------------------

LColor3 L3DS::ReadColorChunk(const Chunk& chunk)
{
    // Each reader sets the position itself and checks the chunk size, so a short chunk leaves the
    // colour at its default instead of reading from the next chunk.
    m_pos = chunk.start;
    LColor3 colour;
    switch (chunk.id) {
    case Id::kColorFloat:
    case Id::kColorFloatGamma:
        if (chunk.end - chunk.start >= 12) {
            colour.r = ReadFloat32();
            colour.g = ReadFloat32();
            colour.b = ReadFloat32();
        }
        break;
    case Id::kColorByte:
    case Id::kColorByteGamma:
        if (chunk.end - chunk.start >= 3) {
            colour.r = ReadByte8() / 255.0f;
            colour.g = ReadByte8() / 255.0f;
            colour.b = ReadByte8() / 255.0f;
        }
        break;
    default:
        break;
    }
    return colour;
}

float L3DS::ReadPercentChunk(const Chunk& chunk)
{
    m_pos = chunk.start;
    // Signed hundredths: 0xFFF6 reads as -10 and gives -0.1.
    if (chunk.id == Id::kPercentInt && chunk.end - chunk.start >= 2)
        return float(std::int16_t(ReadUInt16())) / 100.0f;
    if (chunk.id == Id::kPercentFloat && chunk.end - chunk.start >= 4)
        return ReadFloat32();
    return 0.0f;
}

LColor3 L3DS::ReadFirstColour(const Chunk& chunk)
{
    m_pos = chunk.start;
    Chunk inner;
    // Only the first sub-chunk counts; when it is not a colour id, ReadColorChunk returns the
    // default colour.
    return NextChunk(chunk, inner) ? ReadColorChunk(inner) : LColor3 {};
}

float L3DS::ReadFirstPercent(const Chunk& chunk)
{
    m_pos = chunk.start;
    Chunk inner;
    return NextChunk(chunk, inner) ? ReadPercentChunk(inner) : 0.0f;
}

// --- the file
// --------------------------------------------------------------------------------------

bool L3DS::ParseFile()
{
    m_pos = 0;
    // A pseudo-chunk spanning the whole buffer lets the primary chunk be read with the same bounds
    // checks as any other chunk.
    const Chunk file { 0, 0, m_size };
    Chunk main;
    if (!NextChunk(file, main) || main.id != Id::kPrimary)
        return false;
    Chunk edit;
    // The editor chunk may sit anywhere inside the primary chunk; without one the buffer is
    // refused.
    if (!FindSubChunk(Id::kEditor, main, edit))
        return false;

    m_pos = edit.start;
    Chunk chunk;
    // Materials get a pass of their own before any object, so ReadFaceList can resolve face
    // material names through MaterialByName whatever order the file stores them in.
    while (FindSubChunk(Id::kMaterial, edit, chunk)) {
        ReadMaterial(chunk);
        m_pos = chunk.end;
    }

    m_pos = edit.start;
    while (FindSubChunk(Id::kNamedObject, edit, chunk)) {
        char name[kObjectNameSize];
        // The object's name comes first in its data; its sub-chunks begin right after the NUL,
        // where ReadCString leaves the position.
        ReadCString(name, kObjectNameSize, chunk.end);
        Chunk inner;
        while (NextChunk(chunk, inner)) {
            // Other sub-chunks are skipped, and one named object may add both a mesh and a light
            // under the same name.
            if (inner.id == Id::kTriangleMesh)
                ReadMesh(inner, name);
            else if (inner.id == Id::kLight)
                ReadLight(inner, name);
            m_pos = inner.end;
        }
        m_pos = chunk.end;
    }

    m_pos = main.start;
    Chunk keyframes;
    if (FindSubChunk(Id::kKeyframer, main, keyframes)) {
        while (FindSubChunk(Id::kObjectNode, keyframes, chunk)) {
            ReadKeyframeNode(chunk);
            m_pos = chunk.end;
        }
    }

    // Post-processing waits until every mesh is complete and uses the level set by
    // SetOptimizationLevel, or 2 after Clear.
    for (LMesh& mesh : m_meshes)
        mesh.PostProcess(m_optimizationLevel);
    m_pos = 0;
    return true;
}

void L3DS::ReadMaterial(const Chunk& parent)
{
    LMaterial material;
    m_pos = parent.start;
    Chunk chunk;
    while (NextChunk(parent, chunk)) {
        switch (chunk.id) {
        case Id::kMaterialName: {
            char name[kMaterialNameSize];
            ReadCString(name, kMaterialNameSize, chunk.end);
            material.SetName(name);
            break;
        }
        case Id::kAmbient:
            material.SetAmbientColor(ReadFirstColour(chunk));
            break;
        case Id::kDiffuse:
            material.SetDiffuseColor(ReadFirstColour(chunk));
            break;
        case Id::kSpecular:
            material.SetSpecularColor(ReadFirstColour(chunk));
            break;
        case Id::kShininess:
            material.SetShininess(ReadFirstPercent(chunk));
            break;
        case Id::kTransparency:
            material.SetTransparency(ReadFirstPercent(chunk));
            break;
        case Id::kWireShading:
            material.SetShadingType(LShading::Wire);
            break;
        case Id::kShading:
            // Only values 0 to 4 become an LShading; anything else, negatives included, keeps the
            // shading set before.
            if (chunk.end - chunk.start >= 2) {
                const std::int16_t value = std::int16_t(ReadUInt16());
                if (value >= 0 && value <= 4)
                    material.SetShadingType(LShading(value));
            }
            break;
        case Id::kTextureMap:
            ReadMap(chunk, material.GetTextureMap1());
            break;
        case Id::kTextureMap2:
            ReadMap(chunk, material.GetTextureMap2());
            break;
        case Id::kSpecularMap:
            ReadMap(chunk, material.GetSpecularMap());
            break;
        case Id::kOpacityMap:
            ReadMap(chunk, material.GetOpacityMap());
            break;
        case Id::kBumpMap:
            ReadMap(chunk, material.GetBumpMap());
            break;
        case Id::kReflectionMap: {
            LMap& map = material.GetReflectionMap();
            ReadMap(chunk, map);
            // A reflection map without a picture reflects the scene around it.
            if (map.mapName[0] == '\0')
                std::strcpy(map.mapName, "auto");
            break;
        }
        default:
            break;
        }
        // Moving to the chunk's end, instead of relying on how much the handler read, keeps the
        // walk aligned after short, long or unknown sub-chunks.
        m_pos = chunk.end;
    }
    // The id is the material's index in m_materials; faces store that id in materialId.
    material.SetID(std::uint32_t(m_materials.size()));
    m_materials.push_back(material);
}

void L3DS::ReadMap(const Chunk& parent, LMap& map)
{
    m_pos = parent.start;
    Chunk chunk;
    while (NextChunk(parent, chunk)) {
        const bool holdsFloat = chunk.end - chunk.start >= 4;
        switch (chunk.id) {
        case Id::kPercentInt:
            if (chunk.end - chunk.start >= 2)
                map.strength = float(std::int16_t(ReadUInt16())) / 100.0f;
            break;
        case Id::kMapFileName:
            ReadCString(map.mapName, kMapNameSize, chunk.end);
            break;
        case Id::kMapUScale:
            if (holdsFloat)
                map.uScale = ReadFloat32();
            break;
        case Id::kMapVScale:
            if (holdsFloat)
                map.vScale = ReadFloat32();
            break;
        case Id::kMapUOffset:
            if (holdsFloat)
                map.uOffset = ReadFloat32();
            break;
        case Id::kMapVOffset:
            if (holdsFloat)
                map.vOffset = ReadFloat32();
            break;
        case Id::kMapAngle:
            if (holdsFloat)
                map.angle = ReadFloat32();
            break;
        default:
            break;
        }
        m_pos = chunk.end;
    }
}

// --- meshes
// ----------------------------------------------------------------------------------------

void L3DS::ReadMesh(const Chunk& parent, const std::string& name)
{
    LMesh mesh;
    mesh.SetName(name);
    m_pos = parent.start;
    Chunk chunk;
    while (NextChunk(parent, chunk)) {
        switch (chunk.id) {
        case Id::kVertexList: {
            // The claimed vertex count is cut to the whole 12-byte vertices the chunk has room
            // for, so a lying count cannot read past it.
            const std::uint32_t count
                = FittingCount(ReadUInt16(), m_pos, chunk.end, 3 * sizeof(float));
            mesh.SetVertexArraySize(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                LVector4 v;
                v.x = ReadFloat32();
                v.y = ReadFloat32();
                v.z = ReadFloat32();
                v.w = 1.0f;
                mesh.SetVertex(v, i);
            }
            break;
        }
        case Id::kFaceList:
            ReadFaceList(chunk, mesh);
            break;
        case Id::kMappingList: {
            const std::uint32_t count
                = FittingCount(ReadUInt16(), m_pos, chunk.end, 2 * sizeof(float));
            // A UV list may come before the vertex list; then the arrays are sized by the UV
            // count.
            if (mesh.GetVertexCount() == 0)
                mesh.SetVertexArraySize(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                LVector2 uv;
                uv.x = ReadFloat32();
                uv.y = ReadFloat32();
                mesh.SetUV(uv, i);
            }
            break;
        }
        case Id::kLocalMatrix:
            // Twelve floats, three per row for four rows, need 48 bytes; a shorter chunk is
            // ignored, and the fourth column keeps whatever LMatrix4 starts with.
            if (chunk.end - chunk.start >= 12 * sizeof(float)) {
                LMatrix4 matrix;
                for (int row = 0; row < 4; ++row) {
                    for (int col = 0; col < 3; ++col)
                        matrix.m[row][col] = ReadFloat32();
                }
                mesh.SetMatrix(matrix);
            }
            break;
        default:
            break;
        }
        m_pos = chunk.end;
    }
    // Runs after every sub-chunk, so it sees the final vertex and face lists whichever order the
    // file stored them in.
    mesh.DropFacesOutsideVertices();
    m_meshes.push_back(std::move(mesh));
}

void L3DS::ReadFaceList(const Chunk& parent, LMesh& mesh)
{
    m_pos = parent.start;
    // Each face is four 16-bit words, three vertex indices and a flags word, so the count is cut
    // to the 8-byte records that fit.
    const std::uint32_t count = FittingCount(ReadUInt16(), m_pos, parent.end, 4 * 2);
    mesh.SetTriangleArraySize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        LTri& tri = mesh.GetTri(i);
        tri.a = ReadUInt16();
        tri.b = ReadUInt16();
        tri.c = ReadUInt16();
        ReadUInt16(); // edge flags
        // Defaults that the sub-chunks below may overwrite: smoothing group 1 and no material.
        tri.smoothingGroups = 1;
        tri.materialId = LTri::kNoMaterial;
    }

    Chunk chunk;
    // Sub-chunks start right after the face records, where the loop above left the position.
    while (NextChunk(parent, chunk)) {
        if (chunk.id == Id::kFaceMaterials) {
            // As long as a material's own name, or longer names could never match.
            char name[kMaterialNameSize];
            ReadCString(name, kMaterialNameSize, chunk.end);
            const LMaterial* material = MaterialByName(name);
            // Faces naming a material the file does not define keep the one they had.
            if (material) {
                const std::uint32_t listed
                    = FittingCount(ReadUInt16(), m_pos, chunk.end, sizeof(std::uint16_t));
                mesh.AddMaterial(material->GetID());
                mesh.AddFaceCount(listed);
                for (std::uint32_t k = 0; k < listed; ++k) {
                    const std::uint16_t face = ReadUInt16();
                    // Indices at or past the face count are read and then ignored.
                    if (face < count)
                        mesh.GetTri(face).materialId = material->GetID();
                }
            }
        } else if (chunk.id == Id::kSmoothGroups) {
            // One smoothing word per face, in face order.
            const std::uint32_t words
                = FittingCount(count, m_pos, chunk.end, sizeof(std::uint32_t));
            // At most one word per face, and never more than the chunk holds.
            for (std::uint32_t i = 0; i < words; ++i)
                mesh.GetTri(i).smoothingGroups = std::uint32_t(ReadInt32());
        }
        m_pos = chunk.end;
    }
}

// --- lights and key frames
// -------------------------------------------------------------------------

void L3DS::ReadLight(const Chunk& parent, const std::string& name)
{
    LLight light;
    light.SetName(name);
    m_pos = parent.start;
    // A light chunk too short for its position adds no light at all.
    if (parent.end - parent.start < 3 * sizeof(float))
        return;
    LVector3 position;
    position.x = ReadFloat32();
    position.y = ReadFloat32();
    position.z = ReadFloat32();
    light.SetPosition(position);
    Chunk chunk;
    while (NextChunk(parent, chunk)) {
        switch (chunk.id) {
        case Id::kColorFloat:
        case Id::kColorByte:
        case Id::kColorByteGamma:
        case Id::kColorFloatGamma:
            light.SetColor(ReadColorChunk(chunk));
            break;
        case Id::kSpotLight:
            // A spotlight needs 20 bytes: the target, then the hotspot and the falloff.
            if (chunk.end - chunk.start >= 5 * sizeof(float)) {
                LVector3 target;
                target.x = ReadFloat32();
                target.y = ReadFloat32();
                target.z = ReadFloat32();
                light.SetTarget(target);
                light.SetHotspot(ReadFloat32());
                light.SetFalloff(ReadFloat32());
                light.SetSpotlight(true);
            }
            break;
        default:
            break;
        }
        m_pos = chunk.end;
    }
    m_lights.push_back(light);
}

void L3DS::ReadKeyframeNode(const Chunk& parent)
{
    // Only the node's mesh name is looked at: the key frames do not move the meshes.
    m_pos = parent.start;
    Chunk chunk;
    while (NextChunk(parent, chunk)) {
        if (chunk.id == Id::kNodeHeader) {
            char name[kNodeNameSize];
            ReadCString(name, kNodeNameSize, chunk.end);
            if (!MeshByName(name))
                return;
        }
        m_pos = chunk.end;
    }
}
