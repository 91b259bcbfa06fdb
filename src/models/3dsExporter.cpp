/*
 * Writes the scene's objects and lights as a 3DS file. Because every 3DS chunk header carries its
 * length up front, Export first checks each object against the format's limits and measures the
 * whole editor data. It then writes the main and editor headers, then materials, objects and
 * lights in that order, and commits only if the bytes written equal the measurement. Measuring and
 * writing describe materials through the same DescribeMaterial calls, in the same order, with a
 * fresh CExportTextureNames each time, so texture names and lengths agree. Each chunk run is built
 * in a ChunkBytes buffer and handed to the CExportFile in one write. Failed records only the first
 * reason and also fails the file.
 */
#include "models/3dsExporter.h"

#include "core/Material3D.h"
#include "core/Object.h"
#include "models/Chunk3dsIds.h"
#include "models/SceneExport.h"

#include <QByteArray>
#include <QStringEncoder>

#include <cstring>
#include <limits>

namespace {

namespace Id = Chunk3dsId;

// A chunk header is a 2-byte id followed by a 4-byte length, as ChunkBytes::Header writes it.
constexpr std::uint32_t kHeaderBytes = 6;
// Written as the 4-byte body of both version chunks, which makes each of those chunks 10 bytes
// long.
constexpr std::uint32_t kFileVersion = 3;
// Written as the fourth 16-bit word of every 8-byte face.
constexpr std::uint16_t kFaceFlags = 6;
// The main chunk and its version, the editor chunk and its mesh version.
constexpr std::uint64_t kFileOverhead = 32;

// Names in 3DS files are 8-bit text; our reader decodes them as GB18030.
QByteArray Encode8Bit(const QString& text)
{
    // If this Qt build cannot provide the encoder, toLatin1 is used instead; lengths stay
    // consistent either way because every name passes through here.
    QStringEncoder encoder("GB18030");
    return encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toLatin1();
}

QByteArray MaterialName(const MATERIAL3D& material)
{
    // Material names are held as UTF-8. Measuring and writing both re-encode through this
    // function, so the name lengths they use agree.
    return Encode8Bit(QString::fromUtf8(material.GetName()));
}

// A material chunk as written: the measuring and the writing both read it, so they cannot differ.
struct MaterialChunk
{
    const MATERIAL3D* material = nullptr;
    QByteArray name;
    bool textured = false;
    QByteArray textureName; // at most kMaxTextureNameBytes, whole characters only
    QString textureFileName; // the same name, for the copy in the export folder

    // 117 = material header 6 + name chunk 7 (header plus NUL) + three 24-byte colours + two
    // 16-byte percents; a texture map adds its header 6 + file-name header 6 + NUL, hence the name
    // size plus 13.
    std::uint32_t Length() const
    {
        const std::uint32_t textureMap = textured ? std::uint32_t(textureName.size()) + 13 : 0;
        return std::uint32_t(name.size()) + 117 + textureMap;
    }
};

// The front of the text that takes at most maxBytes in the 8-bit encoding, whole characters only.
QString Cut8Bit(const QString& text, qsizetype maxBytes)
{
    QString kept;
    qsizetype used = 0;
    // Walks the text one character at a time and treats a surrogate pair as a single step, so a
    // pair is never split. It stops at the first character that would go past maxBytes; with
    // 2-byte characters and maxBytes 5, two characters are kept.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype step = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        // Each character is encoded on its own, so its byte cost can be added to the running
        // total.
        const qsizetype bytes = Encode8Bit(text.mid(i, step)).size();
        if (used + bytes > maxBytes)
            break;
        used += bytes;
        kept += text.mid(i, step);
        i += step;
    }
    return kept;
}

// A texture name the format holds: a name is cut to kMaxTextureNameBytes; a numbered name keeps
// its number and extension and gives up the end of its stem. A base name in the old 8.3 form
// stays in that form when numbered, for readers that hold to it.
QString FitTextureName(
    const QString& base, const QString& stem, const QString& number, const QString& extension)
{
    // With no number, the whole base name is simply cut to fit.
    if (number.isEmpty())
        return Cut8Bit(base, C3dsExporter::kMaxTextureNameBytes);
    const qsizetype stemBytes = Encode8Bit(stem).size();
    const qsizetype extensionBytes = Encode8Bit(extension).size();
    // The extension limit is 4 bytes because it includes the dot, as in ".jpg".
    const bool shortForm = stemBytes <= 8 && extensionBytes <= 4;
    // Example: stem "brickwal" (8 bytes), number "2", extension ".jpg" is the short form, so room
    // = 7 and the result is "brickwa2.jpg".
    const qsizetype room = shortForm
        ? 8 - number.size()
        : C3dsExporter::kMaxTextureNameBytes - number.size() - extensionBytes;
    if (room < 1) // an extension that leaves no room: the number goes on the cut name's end
        return Cut8Bit(base, C3dsExporter::kMaxTextureNameBytes - number.size()) + number;
    return Cut8Bit(stem, room) + number + extension;
}

MaterialChunk DescribeMaterial(const MATERIAL3D& material, CExportTextureNames& textureNames)
{
    MaterialChunk chunk;
    chunk.material = &material;
    chunk.name = MaterialName(material);
    chunk.textured = material.HasTextureSlot();
    if (!chunk.textured)
        return chunk;
    // NameFor hands out names in call order, so every caller must visit the materials in the same
    // sequence.
    chunk.textureFileName = textureNames.NameFor(material.GetTextureFile());
    chunk.textureName = Encode8Bit(chunk.textureFileName);
    return chunk;
}

std::size_t VertexCount(const CObject& object)
{
    // The vertex array is flat, three floats per vertex; any leftover floats are dropped by the
    // integer division, and the same holds for the two floats per texture coordinate below.
    return object.GetVertices().size() / 3;
}

std::size_t TexCoordCount(const CObject& object)
{
    return object.GetTexCoords().size() / 2;
}

// Triangles of one index list: a quad list gives two per quad.
std::size_t FaceCount(bool quads, const std::vector<unsigned int>& indices)
{
    // Ten indices in a quad list give 10 / 4 = 2 quads and so 4 triangles; the two trailing
    // indices are ignored, just as WriteObjects' loop ignores them.
    return quads ? indices.size() / 4 * 2 : indices.size() / 3;
}

std::size_t FaceCount(const CObject& object)
{
    const bool quads = ExportHoldsQuads(object);
    std::size_t faces = 0;
    for (const auto& list : object.GetIndexLists())
        faces += FaceCount(quads, list.second);
    return faces;
}

QByteArray ObjectName(std::size_t k)
{
    // Objects are numbered from 1, the same numbers CheckObject uses in its messages.
    return "Object_" + QByteArray::number(qulonglong(k));
}

QByteArray LightName(std::size_t i)
{
    return "Light_" + QByteArray::number(qulonglong(i));
}

// The face list: count, faces of 8 bytes, then per material its name and face numbers.
std::uint64_t FaceListLength(const CObject& object)
{
    const bool quads = ExportHoldsQuads(object);
    // 8 = the face-list header plus its 16-bit face count.
    std::uint64_t length = 8;
    for (const auto& list : object.GetIndexLists()) {
        const std::uint64_t faces = FaceCount(quads, list.second);
        // Per material group: header 6 + name + NUL + 16-bit count = 9 + name bytes, plus 2 bytes
        // per face number, plus 8 bytes per face. One list "Red" with 2 faces gives a total of 8 +
        // 16 + 16 = 40.
        length += (9 + std::uint64_t(MaterialName(list.first).size()) + 2 * faces) + 8 * faces;
    }
    return length;
}

std::uint64_t MeshLength(const CObject& object)
{
    // 8 = header plus a 16-bit count; each vertex takes 12 bytes (three floats), and each texture
    // coordinate takes 8 bytes.
    const std::uint64_t vertexList = 8 + 12 * std::uint64_t(VertexCount(object));
    const std::uint64_t mappingList = 8 + 8 * std::uint64_t(TexCoordCount(object));
    return kHeaderBytes + vertexList + mappingList + FaceListLength(object);
}

std::uint64_t ObjectChunkLength(const CObject& object, const QByteArray& name)
{
    // The named-object header 6 + name + NUL gives name + 7, then the triangle mesh follows.
    return std::uint64_t(name.size()) + 7 + MeshLength(object);
}

std::uint64_t LightChunkLength(const CLight& light, const QByteArray& name)
{
    // 52 = light header 6 + position 12 + colour chunk 18 + attenuate percent 16; a spot light
    // adds a 26-byte chunk to make 78.
    return std::uint64_t(name.size()) + 7 + (light.IsSpot() ? 78 : 52);
}

// Why the object cannot be written in 3DS, or empty.
QString CheckObject(const CObject& object, std::size_t k)
{
    const std::size_t vertices = VertexCount(object);
    const auto tooMany = [k](std::size_t count, const char* what) {
        return QStringLiteral("Object_%1 has %2 %3, more than a 3DS mesh holds (%4)")
            .arg(k)
            .arg(count)
            .arg(QLatin1String(what))
            .arg(C3dsExporter::kMaxMeshCount);
    };
    // Counts are written as 16-bit values, so anything above kMaxMeshCount could not be written.
    if (vertices > C3dsExporter::kMaxMeshCount)
        return tooMany(vertices, "vertices");
    if (TexCoordCount(object) > C3dsExporter::kMaxMeshCount)
        return tooMany(TexCoordCount(object), "texture coordinates");
    if (FaceCount(object) > C3dsExporter::kMaxMeshCount)
        return tooMany(FaceCount(object), "faces");
    // Every index must name a vertex that exists, which also keeps each index within the 16-bit
    // cast used when faces are written.
    for (const auto& list : object.GetIndexLists()) {
        for (unsigned int index : list.second) {
            if (index >= vertices)
                return QStringLiteral("Object_%1 has a face naming vertex %2 of %3")
                    .arg(k)
                    .arg(index)
                    .arg(vertices);
        }
    }
    return QString();
}

// Little-endian chunk data collected per chunk run and handed to the file in one write.
class ChunkBytes
{
public:
    ChunkBytes& U16(std::uint16_t v)
    {
        // Values are stored little-endian, low byte first.
        const char bytes[2] = { char(v & 0xFF), char(v >> 8) };
        m_data.append(bytes, 2);
        return *this;
    }
    ChunkBytes& U32(std::uint32_t v)
    {
        return U16(std::uint16_t(v & 0xFFFF)).U16(std::uint16_t(v >> 16));
    }
    ChunkBytes& Float(float f)
    {
        std::uint32_t bits;
        // The float's bit pattern is copied unchanged into the 32 bits that get written.
        std::memcpy(&bits, &f, sizeof bits);
        return U32(bits);
    }
    ChunkBytes& Header(std::uint16_t id, std::uint64_t length)
    {
        // The length is narrowed to 32 bits. Export has already rejected totals that would not
        // fit.
        return U16(id).U32(std::uint32_t(length));
    }
    ChunkBytes& Text(const QByteArray& text)
    {
        m_data.append(text);
        m_data.append('\0');
        return *this;
    }
    ChunkBytes& Colour(std::uint16_t id, float r, float g, float b)
    {
        // 24 = this header 6 + an 18-byte float-colour chunk, which is itself a 6-byte header + 12
        // bytes of colour.
        return Header(id, 24).Header(Id::kColorFloat, 18).Float(r).Float(g).Float(b);
    }
    ChunkBytes& Percent(std::uint16_t id, float value)
    {
        // 16 = this header 6 + a 10-byte float-percent chunk (header 6 + one float).
        return Header(id, 16).Header(Id::kPercentFloat, 10).Float(value);
    }
    void WriteTo(CExportFile& file)
    {
        file.Write(m_data);
        // Clearing the buffer after the write keeps a reused buffer from writing its bytes twice.
        m_data.clear();
    }

private:
    QByteArray m_data;
};

} // namespace

C3dsExporter::C3dsExporter(const QString& path)
    : m_pTextures(std::make_unique<CTextureCopier>())
{
    // PrepareExport reports any problem through m_strError. The file is created only when there is
    // none, so a null m_pFile marks a failed preparation.
    const ExportLocation location = PrepareExport(path, QStringLiteral(".3ds"), m_strError);
    m_strFolder = location.folder;
    m_strName = location.name;
    if (m_strError.isEmpty())
        m_pFile = std::make_unique<CExportFile>(FilePath());
}

C3dsExporter::~C3dsExporter() = default;

QString C3dsExporter::FilePath() const
{
    return m_strFolder + u'/' + m_strName + QStringLiteral(".3ds");
}

QString C3dsExporter::ErrorString() const
{
    // The exporter's own reason comes first; otherwise the file's reason is returned.
    if (!m_strError.isEmpty())
        return m_strError;
    return m_pFile ? m_pFile->ErrorString() : QString();
}

bool C3dsExporter::Failed(const QString& reason)
{
    // Only the first reason is kept. Returning false lets callers write "return Failed(...)".
    if (m_strError.isEmpty())
        m_strError = reason;
    if (m_pFile)
        m_pFile->Fail(reason);
    return false;
}

std::uint64_t C3dsExporter::MeasureEditorData(
    const std::vector<CLight>& lights, const std::vector<CObject*>& objects) const
{
    std::uint64_t length = 0;
    // Named in the same order as WriteMaterials names them, so both give the same names.
    CExportTextureNames textureNames(FitTextureName);
    // There is one material chunk per index list, so a material used by several lists is counted
    // each time, exactly as WriteMaterials writes it.
    for (const CObject* object : objects) {
        for (const auto& list : object->GetIndexLists())
            length += DescribeMaterial(list.first, textureNames).Length();
    }
    for (std::size_t k = 1; k <= objects.size(); ++k)
        length += ObjectChunkLength(*objects[k - 1], ObjectName(k));
    // Lights start from index 1, skipping the first light just as WriteLights does.
    for (std::size_t i = 1; i < lights.size(); ++i)
        length += LightChunkLength(lights[i], LightName(i));
    return length;
}

bool C3dsExporter::Export(const std::vector<CObject*>& objects, const std::vector<CLight>& lights)
{
    if (!m_pFile || !m_strError.isEmpty())
        return Failed(m_strError);
    // A file that has already failed keeps its own error.
    if (!m_pFile->Ok())
        return false;
    if (objects.empty())
        return Failed(QStringLiteral("the scene is empty"));
    for (std::size_t k = 1; k <= objects.size(); ++k) {
        const QString problem = CheckObject(*objects[k - 1], k);
        if (!problem.isEmpty())
            return Failed(problem);
    }
    const std::uint64_t editorData = MeasureEditorData(lights, objects);
    // Subtracting the overhead from the maximum, rather than adding it to the data length, keeps
    // the test itself from overflowing.
    if (editorData > std::numeric_limits<std::uint32_t>::max() - kFileOverhead)
        return Failed(QStringLiteral("the scene is too large for a 3DS file"));

    ChunkBytes header;
    header.Header(Id::kPrimary, editorData + kFileOverhead)
        .Header(Id::kVersion, 10)
        .U32(kFileVersion);
    // The editor length is editorData + 16: its own header 6 plus the 10-byte mesh-version chunk.
    header.Header(Id::kEditor, editorData + 16).Header(Id::kMeshVersion, 10).U32(kFileVersion);
    header.WriteTo(*m_pFile);

    // This order has to match MeasureEditorData, because the headers above already state the total
    // length.
    if (!WriteMaterials(objects) || !WriteObjects(objects) || !WriteLights(lights))
        return false;
    // A mismatch means measuring and writing disagree; the file is then failed instead of
    // committed.
    if (m_pFile->Ok() && m_pFile->Written() != editorData + kFileOverhead) {
        return Failed(QStringLiteral("%1: %2 bytes written where %3 were measured")
                          .arg(FilePath())
                          .arg(m_pFile->Written())
                          .arg(editorData + kFileOverhead));
    }
    return m_pFile->Commit();
}

bool C3dsExporter::WriteMaterials(const std::vector<CObject*>& objects)
{
    if (!m_pFile)
        return false;
    CExportTextureNames textureNames(FitTextureName);
    for (const CObject* object : objects) {
        for (const auto& list : object->GetIndexLists()) {
            const MaterialChunk chunk = DescribeMaterial(list.first, textureNames);
            const MATERIAL3D& m = *chunk.material;
            // A texture that fails to copy stops the export before this material's bytes are
            // written.
            if (chunk.textured && !chunk.textureFileName.isEmpty()
                && !m_pTextures->Copy(
                    m.GetTextureFile(), m_strFolder + u'/' + chunk.textureFileName))
                return Failed(m_pTextures->ErrorString());

            ChunkBytes bytes;
            bytes.Header(Id::kMaterial, chunk.Length());
            bytes.Header(Id::kMaterialName, std::uint32_t(chunk.name.size()) + 7).Text(chunk.name);
            bytes.Colour(Id::kAmbient, m.GetAmbient()[0], m.GetAmbient()[1], m.GetAmbient()[2]);
            bytes.Colour(Id::kDiffuse, m.GetDiffuse()[0], m.GetDiffuse()[1], m.GetDiffuse()[2]);
            bytes.Colour(Id::kSpecular, 0.0f, 0.0f, 0.0f);
            bytes.Percent(Id::kShininess, m.GetShininess());
            // The value is written as 1 minus the transparency, so 0.25 is stored as 0.75.
            bytes.Percent(Id::kTransparency, 1.0f - m.GetTransparency());
            if (chunk.textured) {
                const std::uint32_t fileChunk = std::uint32_t(chunk.textureName.size()) + 7;
                // The texture-map length is its own header plus the file-name chunk that follows.
                bytes.Header(Id::kTextureMap, fileChunk + kHeaderBytes);
                bytes.Header(Id::kMapFileName, fileChunk).Text(chunk.textureName);
            }
            bytes.WriteTo(*m_pFile);
        }
    }
    return m_pFile->Ok();
}

bool C3dsExporter::WriteObjects(const std::vector<CObject*>& objects)
{
    if (!m_pFile)
        return false;
    for (std::size_t k = 1; k <= objects.size(); ++k) {
        const CObject& object = *objects[k - 1];
        const QByteArray name = ObjectName(k);
        const bool quads = ExportHoldsQuads(object);
        const std::vector<float>& vertices = object.GetVertices();
        const std::vector<float>& texCoords = object.GetTexCoords();
        const std::size_t vertexCount = VertexCount(object);
        const std::size_t texCoordCount = TexCoordCount(object);

        ChunkBytes bytes;
        bytes.Header(Id::kNamedObject, ObjectChunkLength(object, name)).Text(name);
        bytes.Header(Id::kTriangleMesh, MeshLength(object));
        bytes.Header(Id::kVertexList, 8 + 12 * vertexCount).U16(std::uint16_t(vertexCount));
        // Each vertex is multiplied by this matrix before the axes are swapped; a placed point (1,
        // 2, 3) is written as (1, -3, 2).
        const CMatrix4 placement = ExportPlacement(object);
        for (std::size_t i = 0; i < vertexCount; ++i) {
            const CVector4 p = placement
                * CVector4(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2], 1.0f);
            // Our y axis is up; the file's z axis is.
            bytes.Float(p.x).Float(-p.z).Float(p.y);
        }
        bytes.Header(Id::kMappingList, 8 + 8 * texCoordCount).U16(std::uint16_t(texCoordCount));
        for (std::size_t i = 0; i < 2 * texCoordCount; ++i)
            bytes.Float(texCoords[i]);

        // The face count fits 16 bits because CheckObject has already passed it.
        bytes.Header(Id::kFaceList, FaceListLength(object)).U16(std::uint16_t(FaceCount(object)));
        const auto face = [&bytes](unsigned int a, unsigned int b, unsigned int c) {
            bytes.U16(std::uint16_t(a)).U16(std::uint16_t(b)).U16(std::uint16_t(c)).U16(kFaceFlags);
        };
        for (const auto& list : object.GetIndexLists()) {
            const std::vector<unsigned int>& i = list.second;
            if (quads) {
                // Each quad (a, b, c, d) becomes the two triangles (a, b, c) and (a, c, d).
                for (std::size_t q = 0; q + 4 <= i.size(); q += 4) {
                    face(i[q], i[q + 1], i[q + 2]);
                    face(i[q], i[q + 2], i[q + 3]);
                }
            } else {
                for (std::size_t t = 0; t + 3 <= i.size(); t += 3)
                    face(i[t], i[t + 1], i[t + 2]);
            }
        }
        // Face numbers run on across the lists in the order the faces were written: a first list
        // of 2 faces owns faces 0 and 1, and the next list starts at 2.
        std::size_t faceNumber = 0;
        for (const auto& list : object.GetIndexLists()) {
            const QByteArray materialName = MaterialName(list.first);
            const std::size_t faces = FaceCount(quads, list.second);
            // This matches the per-material term in FaceListLength: 9 + name + 2 per face.
            bytes.Header(Id::kFaceMaterials, 9 + materialName.size() + 2 * faces)
                .Text(materialName);
            bytes.U16(std::uint16_t(faces));
            for (std::size_t f = 0; f < faces; ++f)
                bytes.U16(std::uint16_t(faceNumber++));
        }
        bytes.WriteTo(*m_pFile);
        // The loop stops at the first object whose write fails.
        if (!m_pFile->Ok())
            return false;
    }
    return true;
}

bool C3dsExporter::WriteLights(const std::vector<CLight>& lights)
{
    if (!m_pFile)
        return false;
    // The first light is the view's own headlight.
    for (std::size_t i = 1; i < lights.size(); ++i) {
        const CLight& light = lights[i];
        const QByteArray name = LightName(i);
        const float* position = light.GetPosition4();
        const float* ambient = light.GetAmbient();
        ChunkBytes bytes;
        bytes.Header(Id::kNamedObject, LightChunkLength(light, name)).Text(name);
        // 78 or 52 bytes, the same values LightChunkLength uses.
        bytes.Header(Id::kLight, light.IsSpot() ? 78 : 52);
        // Positions turn into the file's z-up axes like the meshes.
        bytes.Float(position[0]).Float(-position[2]).Float(position[1]);
        // The light's ambient colour is what gets written as its colour chunk.
        bytes.Header(Id::kColorFloat, 18).Float(ambient[0]).Float(ambient[1]).Float(ambient[2]);
        if (light.IsSpot()) {
            const float* target = light.GetTarget();
            const float* angles = light.GetSpotAngles();
            // 26 = header 6 + target 12 + two angle floats; the target gets the same axis swap as
            // the position.
            bytes.Header(Id::kSpotLight, 26).Float(target[0]).Float(-target[2]).Float(target[1]);
            bytes.Float(angles[1]).Float(angles[0]);
        }
        // The light's multiplier is written as the attenuate percent.
        bytes.Percent(Id::kLightAttenuate, light.GetMultiplier());
        bytes.WriteTo(*m_pFile);
    }
    return m_pFile->Ok();
}
