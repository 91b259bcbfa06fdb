/*
 * Reads a 3DS file into a fresh tModelData by walking its chunk tree. Import reads the whole file
 * into a per-thread buffer and hands it to ImportFromMemory, which checks the primary chunk and
 * recurses through WalkChunks into material and object chunks. Material chunks fill records and a
 * name-to-index map that face-material lists look up as they are read, so a material only counts
 * for objects after it. Each cut count, dropped face or bad number is tallied in m_repairs. Only
 * when the walk succeeds do normals, unit-box scaling and texture paths run and the scratch model
 * replace m_model.
 */
#include "models/AnimLoader3ds.h"

#include "models/Chunk3ds.h"
#include "models/Chunk3dsIds.h"
#include "models/ReserveForWriting.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

namespace Id = Chunk3dsId;

// Deeper nesting than any real file has; bounds the recursion a crafted file could ask for.
constexpr int kMaxDepth = 16;
// A version chunk above this number makes the import fail with C3dsLoadError.
constexpr int kHighestVersion = 3;
// Far more than any model has; each record costs hundreds of bytes for a 6-byte chunk, so a
// crafted file could otherwise ask for gigabytes.
constexpr std::size_t kMaxObjects = 65535;
constexpr std::size_t kMaxMaterials = 65535;

// Each walker calls this on entry, and every nested walk adds one; the primary chunk's content is
// depth 0, so depth 17 is the first refused.
void CheckDepth(int depth)
{
    if (depth > kMaxDepth)
        throw C3dsFormatError("chunks nested more than " + std::to_string(kMaxDepth) + " deep");
}

std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Maps 0..1 to 0..255 with rounding, e.g. 0.5 gives 127.5, rounded to 128; NaN, infinities and
// values at or below 0 give 0, values at or above 1 give 255.
unsigned char FloatToByte(float value)
{
    if (!std::isfinite(value))
        return 0;
    const float scaled = value * 255.0f;
    if (scaled <= 0.0f)
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<unsigned char>(std::lround(scaled));
}

// A colour chunk holds its colour in sub-chunks: 24-bit or float, each also gamma corrected.
// The plain colour wins over the gamma-corrected one, whichever comes first.
void ReadColour(C3dsChunkReader& colourChunk, unsigned char rgb[3])
{
    bool havePlain = false;
    bool haveGamma = false;
    while (!colourChunk.AtEnd()) {
        t3dsChunk chunk;
        C3dsChunkReader data = colourChunk.NextChunk(chunk);
        const bool gamma = chunk.id == Id::kColorByteGamma || chunk.id == Id::kColorFloatGamma;
        const bool isColour = gamma || chunk.id == Id::kColorByte || chunk.id == Id::kColorFloat;
        // Once a plain colour is stored every later sub-chunk is skipped; a gamma one is stored
        // only while neither kind has been, so a plain colour after a gamma one overwrites it.
        if (!isColour || havePlain || (gamma && haveGamma))
            continue;
        unsigned char value[3];
        if (chunk.id == Id::kColorByte || chunk.id == Id::kColorByteGamma) {
            const unsigned char* bytes = data.ReadBytes(3);
            std::copy(bytes, bytes + 3, value);
        } else {
            for (unsigned char& component : value)
                component = FloatToByte(data.ReadFloat());
        }
        std::copy(value, value + 3, rgb);
        (gamma ? haveGamma : havePlain) = true;
    }
}

// A percentage chunk holds its value in a 16-bit or float sub-chunk; the result is 0 to 100.
float ReadPercentage(C3dsChunkReader& percentChunk)
{
    while (!percentChunk.AtEnd()) {
        t3dsChunk chunk;
        C3dsChunkReader data = percentChunk.NextChunk(chunk);
        float value;
        // The 16-bit value is taken as signed, so 0xFFFF reads as -1 and clamps to 0; only the
        // first percentage sub-chunk is used.
        if (chunk.id == Id::kPercentInt)
            value = static_cast<float>(static_cast<std::int16_t>(data.ReadU16()));
        else if (chunk.id == Id::kPercentFloat)
            value = data.ReadFloat();
        else
            continue;
        if (!std::isfinite(value))
            return 0.0f;
        return std::clamp(value, 0.0f, 100.0f);
    }
    return 0.0f;
}

} // namespace

C3dsAnimLoader::C3dsAnimLoader()
    : m_model(std::make_unique<tModelData>())
{
}

C3dsAnimLoader::~C3dsAnimLoader() = default;

// A fresh empty model is left behind so GetModel, LoadTextures and the getters still have a model
// to read.
std::unique_ptr<tModelData> C3dsAnimLoader::TakeModel()
{
    std::unique_ptr<tModelData> model = std::move(m_model);
    m_model = std::make_unique<tModelData>();
    return model;
}

void C3dsAnimLoader::Import(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw C3dsLoadError("Unable to find the file: " + Utf8(path) + "!");
    // One read into memory: every later check is against bytes we hold, not the file system.
    // The buffer is kept per thread: loading a project reads many models one after the other,
    // and fresh pages for every file cost more than reading it.
    thread_local std::vector<unsigned char> buffer;
    constexpr qint64 kLargestKeptBuffer = 64 * 1024 * 1024;
    const qint64 size = file.size();
    // A negative size (unknown length) fails here, before any allocation.
    if (size < 0 || static_cast<quint64>(size) > std::numeric_limits<std::size_t>::max() / 2)
        throw C3dsLoadError("Unable to read the file: " + Utf8(path) + "!");
    buffer.resize(static_cast<std::size_t>(size));
    // An empty file skips the read and leaves an empty buffer, which the header check in
    // ImportFromMemory then refuses.
    const qint64 read = size > 0 ? file.read(reinterpret_cast<char*>(buffer.data()), size) : 0;
    if (read != size) {
        throw C3dsLoadError(
            "Unable to read the file: " + Utf8(path) + "! (" + Utf8(file.errorString()) + ")");
    }
    // The buffer's capacity is kept between files up to 64 MiB; a larger one is freed when this
    // scope ends, whether the import returned or threw.
    struct Release
    {
        ~Release()
        {
            if (buffer.capacity() > static_cast<std::size_t>(kLargestKeptBuffer))
                std::vector<unsigned char>().swap(buffer);
        }
    } release;
    ImportFromMemory(buffer.data(), buffer.size(), path);
}

void C3dsAnimLoader::ImportFromMemory(
    const unsigned char* data, std::size_t size, const QString& path)
{
    // All work goes into m_reading; every failure path resets it, so the previous m_model stays as
    // it was.
    m_reading = std::make_unique<tModelData>();
    m_reading->filePath = Utf8(path);
    m_materialByName.clear();
    m_repairs = Repairs();
    // The box is reset for each import; NormalizeToUnitBox widens it with every vertex.
    for (int axis = 0; axis < 3; ++axis) {
        m_boxMin[axis] = 1000000.0f;
        m_boxMax[axis] = -1000000.0f;
    }

    C3dsChunkReader file(data, size);
    // Fewer bytes than a chunk header, or a first id other than the primary one, is no 3DS file.
    if (size < C3dsChunkReader::kHeaderSize || C3dsChunkReader::DecodeU16(data) != Id::kPrimary) {
        m_reading.reset();
        throw C3dsLoadError("Unable to load PRIMARY chuck from file: " + Utf8(path) + "!");
    }
    try {
        t3dsChunk primary;
        C3dsChunkReader primaryData = file.NextChunk(primary);
        WalkChunks(primaryData, 0);
    } catch (const C3dsFormatError& error) {
        m_reading.reset();
        throw C3dsLoadError("Malformed 3DS file " + Utf8(path) + ": " + error.what());
    } catch (...) {
        m_reading.reset();
        throw;
    }

    // Normals come before scaling: the scaling divides all axes by one value and moves the centre,
    // which leaves each normal's direction as it is.
    BuildNormals(*m_reading);
    NormalizeToUnitBox();
    ResolveTexturePaths(path);
    ReportRepairs(path);
    m_model = std::move(m_reading);
}

void C3dsAnimLoader::ReportRepairs(const QString& path) const
{
    const Repairs& r = m_repairs;
    // Nothing is logged for a file that needed no repair.
    if (r.countsCut + r.facesDropped + r.faceNumbersDropped + r.badNumbers + r.badTextureNames == 0)
        return;
    qWarning().noquote() << "3DS file" << path << "repaired:" << r.countsCut
                         << "counts cut to their chunk," << r.facesDropped
                         << "faces naming missing vertices dropped," << r.faceNumbersDropped
                         << "face numbers outside the mesh ignored," << r.badNumbers
                         << "non-finite numbers set to 0," << r.badTextureNames
                         << "texture names that are not plain file names ignored";
}

void C3dsAnimLoader::WalkChunks(C3dsChunkReader& parent, int depth)
{
    CheckDepth(depth);
    tModelData& model = *m_reading;
    while (!parent.AtEnd()) {
        t3dsChunk chunk;
        C3dsChunkReader data = parent.NextChunk(chunk);
        switch (chunk.id) {
        // A version chunk shorter than 2 bytes counts as version 0 and is accepted.
        case Id::kVersion: {
            unsigned version = 0;
            if (data.Remaining() >= 2)
                version = data.ReadU16();
            if (version > kHighestVersion) {
                throw C3dsLoadError("This 3DS file is over version 3 so it may load incorrectly");
            }
            break;
        }
        case Id::kEditor:
            // The mesh version sub-chunk (0x3D3E) is skipped like any chunk we do not read.
            WalkChunks(data, depth + 1);
            break;
        case Id::kMaterial: {
            if (model.materials.size() >= kMaxMaterials)
                throw C3dsFormatError("more than " + std::to_string(kMaxMaterials) + " materials");
            // The record is added before its sub-chunks are walked, so its index is the new size
            // minus one; emplace keeps the first index when two materials share a name.
            model.materials.push_back(std::make_shared<tMaterialInfo>());
            model.materialCount = static_cast<int>(model.materials.size());
            tMaterialInfo& material = *model.materials.back();
            WalkMaterialChunks(data, material, depth + 1);
            m_materialByName.emplace(material.name, model.materialCount - 1);
            break;
        }
        case Id::kNamedObject: {
            if (model.objects.size() >= kMaxObjects)
                throw C3dsFormatError("more than " + std::to_string(kMaxObjects) + " objects");
            model.objects.emplace_back();
            model.objectCount = static_cast<int>(model.objects.size());
            t3DObject& object = model.objects.back();
            object.nodeId = 0;
            // A named object chunk starts with its name; the mesh sub-chunks follow it.
            data.ReadName(object.name, sizeof object.name);
            WalkObjectChunks(data, object, depth + 1);
            // Faces are checked only after the whole object is read, since a face list may come
            // before its vertex list.
            DropFacesOutsideMesh(object);
            break;
        }
        // Returning ends this level's walk, so any chunk after the keyframer at this level is not
        // read either.
        case Id::kKeyframer:
            // Animation is not used; nothing after the keyframe section is read.
            return;
        case Id::kMasterScale:
            model.masterScale = data.ReadFloat();
            break;
        default:
            break;
        }
    }
}

void C3dsAnimLoader::WalkObjectChunks(C3dsChunkReader& parent, t3DObject& object, int depth)
{
    CheckDepth(depth);
    while (!parent.AtEnd()) {
        t3dsChunk chunk;
        C3dsChunkReader data = parent.NextChunk(chunk);
        switch (chunk.id) {
        // The mesh's sub-chunks are walked with the same object, so its vertex, face and mapping
        // lists land in it.
        case Id::kTriangleMesh:
            WalkObjectChunks(data, object, depth + 1);
            break;
        case Id::kVertexList:
            ReadVertexList(data, object);
            break;
        case Id::kFaceList:
            ReadFaceList(data, object, depth + 1);
            break;
        case Id::kFaceMaterials:
            ReadFaceMaterials(data, object);
            break;
        case Id::kMappingList:
            ReadMappingList(data, object);
            break;
        default:
            break;
        }
    }
}

// A u16 count followed by three floats per vertex; e.g. a count of 100 with 600 bytes left is cut
// to 50 and counted once in countsCut.
void C3dsAnimLoader::ReadVertexList(C3dsChunkReader& chunk, t3DObject& object)
{
    constexpr std::size_t kVertexSize = 12;
    std::size_t count = chunk.ReadU16();
    if (count > chunk.Remaining() / kVertexSize) {
        count = chunk.Remaining() / kVertexSize;
        ++m_repairs.countsCut;
    }
    const unsigned char* p = chunk.ReadBytes(count * kVertexSize);
    std::vector<CVector3>& vertices = object.vertices.Edit();
    vertices.clear();
    ReserveForWriting(vertices, count);
    // Counted per component, so one vertex can add up to three; a file vertex (1, 2, 3) becomes
    // (1, 3, -2).
    std::size_t badNumbers = 0;
    for (std::size_t i = 0; i < count; ++i) {
        float xyz[3];
        for (float& component : xyz) {
            component = C3dsChunkReader::DecodeFloat(p);
            p += 4;
            if (!std::isfinite(component)) {
                component = 0.0f;
                ++badNumbers;
            }
        }
        // The file's z axis is our up axis (y); its y axis is our -z.
        vertices.emplace_back(xyz[0], xyz[2], -xyz[1]);
    }
    m_repairs.badNumbers += badNumbers;
    object.vertexCount = static_cast<int>(count);
}

// A u16 count followed by 8 bytes per face: three u16 vertex indices and a flags word.
void C3dsAnimLoader::ReadFaceList(C3dsChunkReader& chunk, t3DObject& object, int depth)
{
    constexpr std::size_t kFaceSize = 8;
    std::size_t count = chunk.ReadU16();
    bool cut = false;
    if (count > chunk.Remaining() / kFaceSize) {
        count = chunk.Remaining() / kFaceSize;
        ++m_repairs.countsCut;
        cut = true;
    }
    const unsigned char* p = chunk.ReadBytes(count * kFaceSize);
    std::vector<tTriangleFace>& faces = object.faces.Edit();
    faces.clear();
    ReserveForWriting(faces, count);
    for (std::size_t i = 0; i < count; ++i, p += kFaceSize) {
        tTriangleFace& face = faces.emplace_back();
        // Indices may name any of 0..65535; DropFacesOutsideMesh later removes faces naming
        // vertices the object lacks.
        face.vertIndex[0] = C3dsChunkReader::DecodeU16(p);
        face.vertIndex[1] = C3dsChunkReader::DecodeU16(p + 2);
        face.vertIndex[2] = C3dsChunkReader::DecodeU16(p + 4);
        // the fourth number holds edge flags we do not use
    }
    object.faceCount = static_cast<int>(count);
    // The face list's own sub-chunks (face materials, smoothing groups) follow its faces.
    if (cut)
        chunk.SkipRest();
    else
        WalkObjectChunks(chunk, object, depth);
}

// Holds a material name, a u16 count and one u16 face number per entry; faces must already be
// read, since numbers index the face list as it is now.
void C3dsAnimLoader::ReadFaceMaterials(C3dsChunkReader& chunk, t3DObject& object)
{
    const tModelData& model = *m_reading;
    char name[kNameSize];
    chunk.ReadName(name, sizeof name);
    const auto found = m_materialByName.find(name);
    // An unknown name marks the object with no material when the model has materials; with none,
    // the object's index is left unchanged.
    if (found == m_materialByName.end()) {
        if (!model.materials.empty())
            object.materialIndex = -1;
        return;
    }
    const int materialIndex = found->second;
    // A chunk holding only the name gives a count of 0.
    std::size_t count = chunk.Remaining() >= 2 ? chunk.ReadU16() : 0;
    if (count > chunk.Remaining() / 2) {
        count = chunk.Remaining() / 2;
        ++m_repairs.countsCut;
    }
    // Face numbers are unsigned: a mesh may have up to 65535 faces.
    const unsigned char* p = chunk.ReadBytes(count * 2);
    std::vector<tTriangleFace>& faces = object.faces.Edit();
    const std::size_t faceCount = faces.size();
    for (std::size_t i = 0; i < count; ++i, p += 2) {
        const std::size_t faceNumber = C3dsChunkReader::DecodeU16(p);
        if (faceNumber < faceCount)
            faces[faceNumber].materialIndex = materialIndex;
        else
            ++m_repairs.faceNumbersDropped;
    }
    // With several face-material lists, the object keeps the index of the last one that matched a
    // material.
    object.materialIndex = materialIndex;
    // A non-empty texture file name on the material marks the object as textured, even if no image
    // is found later.
    if (model.materials[static_cast<std::size_t>(materialIndex)]->textureFile[0] != '\0')
        object.hasTexture = true;
}

// A u16 count followed by a u and a v float per vertex, 8 bytes each.
void C3dsAnimLoader::ReadMappingList(C3dsChunkReader& chunk, t3DObject& object)
{
    constexpr std::size_t kPairSize = 8;
    std::size_t count = chunk.ReadU16();
    if (count > chunk.Remaining() / kPairSize) {
        count = chunk.Remaining() / kPairSize;
        ++m_repairs.countsCut;
    }
    const unsigned char* p = chunk.ReadBytes(count * kPairSize);
    std::vector<VECTOR2D>& texCoords = object.texCoords.Edit();
    texCoords.clear();
    ReserveForWriting(texCoords, count);
    for (std::size_t i = 0; i < count; ++i) {
        float u = C3dsChunkReader::DecodeFloat(p);
        float v = C3dsChunkReader::DecodeFloat(p + 4);
        p += kPairSize;
        // Counted once per pair, unlike vertex components, which count one each.
        if (!std::isfinite(u) || !std::isfinite(v)) {
            u = std::isfinite(u) ? u : 0.0f;
            v = std::isfinite(v) ? v : 0.0f;
            ++m_repairs.badNumbers;
        }
        texCoords.emplace_back(u, v);
    }
    object.texCoordCount = static_cast<int>(count);
}

void C3dsAnimLoader::WalkMaterialChunks(C3dsChunkReader& parent, tMaterialInfo& material, int depth)
{
    CheckDepth(depth);
    while (!parent.AtEnd()) {
        t3dsChunk chunk;
        C3dsChunkReader data = parent.NextChunk(chunk);
        switch (chunk.id) {
        case Id::kMaterialName:
            data.ReadName(material.name, sizeof material.name);
            break;
        case Id::kAmbient:
            ReadColour(data, material.ambient);
            break;
        case Id::kDiffuse:
            ReadColour(data, material.diffuse);
            break;
        case Id::kSpecular:
            ReadColour(data, material.specular);
            break;
        case Id::kShininess:
            material.shininess = ReadPercentage(data);
            break;
        case Id::kTransparency:
            material.transparency = ReadPercentage(data);
            break;
        // The texture map's sub-chunks are walked with the same material, so the map file name
        // inside it fills textureFile; other map chunks fall to the default and their file names
        // are never read.
        case Id::kTextureMap:
            WalkMaterialChunks(data, material, depth + 1);
            break;
        case Id::kMapFileName:
            data.ReadName(material.textureFile, sizeof material.textureFile);
            break;
        default:
            // Other maps (bump, specular, reflection ...) with their file names are not used.
            break;
        }
    }
}
