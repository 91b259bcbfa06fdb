/*
 * Holds a mesh model as materials plus meshes, each mesh a vertex list and triangle groups that
 * name a material, and moves it between a 3ds file read through L3DS, a packed little-endian cache
 * file and immediate-mode OpenGL drawing. LoadFrom copies the reader's materials and meshes and
 * sorts faces into groups. Normalise then centres the vertices into a unit box with y and z
 * swapped and records the proportions Draw scales by. Load3dm and Save3dm use the same record
 * order; Load3dm checks every count against the bytes left before allocating, and changes the
 * model only after the whole file has parsed. Free hands textures back to the texture source
 * before any load replaces the model.
 */
#include "models/3DModel.h"

#include "core/GL.h"
#include "core/Globals.h"
#include "core/TextureSource.h"
#include "models/L3DS.h"
#include "models/Text3ds.h"
#include "platform/GLContext.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QtDebug>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Fixed width of the texture name field in a cache material record.
constexpr int kTextureNameBytes = 256;
// Nine colour components, shininess, transparency, the name, the texture repeat.
constexpr qint64 kMaterialRecordSize = 11 * 4 + kTextureNameBytes + 2 * 4;
// Eight floats: position, normal and texture coordinate.
constexpr qint64 kVertexRecordSize = 8 * 4;
// Three 16-bit corner indices.
constexpr qint64 kTriangleRecordSize = 3 * 2;

// Reads the packed cache file front to back; every read checks what is left first.
class PackedReader
{
public:
    // Keeps a reference, so the byte array must outlive the reader.
    explicit PackedReader(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }
    qint64 Left() const { return m_bytes.size() - m_pos; }
    bool Int32(qint32& value)
    {
        if (Left() < 4)
            return false;
        // Little-endian whatever the host, matching PackedWriter.
        value = qFromLittleEndian<qint32>(m_bytes.constData() + m_pos);
        m_pos += 4;
        return true;
    }
    bool UInt16(std::uint16_t& value)
    {
        if (Left() < 2)
            return false;
        value = qFromLittleEndian<quint16>(m_bytes.constData() + m_pos);
        m_pos += 2;
        return true;
    }
    bool Float(float& value)
    {
        qint32 bits = 0;
        if (!Int32(bits))
            return false;
        std::memcpy(&value, &bits, sizeof value);
        // Infinite or NaN values fail the read, so no such number reaches a vertex or material.
        return std::isfinite(value);
    }
    bool Floats(float* values, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (!Float(values[i]))
                return false;
        }
        return true;
    }
    bool Bytes(char* out, int count)
    {
        if (Left() < count)
            return false;
        std::memcpy(out, m_bytes.constData() + m_pos, size_t(count));
        m_pos += count;
        return true;
    }
    // A count that must be non-negative and whose records of the size fit in what is left.
    bool Count(qint32& count, qint64 recordSize)
    {
        // Bounds the allocation by the file's size: with 100 bytes left and 32-byte records, any
        // count above 3 is refused.
        return Int32(count) && count >= 0 && count <= Left() / recordSize;
    }

private:
    const QByteArray& m_bytes;
    qint64 m_pos = 0;
};

class PackedWriter
{
public:
    void Int32(qint32 value)
    {
        char bytes[4];
        qToLittleEndian<qint32>(value, bytes);
        m_bytes.append(bytes, 4);
    }
    void UInt16(std::uint16_t value)
    {
        char bytes[2];
        qToLittleEndian<quint16>(value, bytes);
        m_bytes.append(bytes, 2);
    }
    void Float(float value)
    {
        qint32 bits;
        std::memcpy(&bits, &value, sizeof bits);
        Int32(bits);
    }
    void Floats(const float* values, int count)
    {
        for (int i = 0; i < count; ++i)
            Float(values[i]);
    }
    void Bytes(const char* bytes, int count) { m_bytes.append(bytes, count); }
    const QByteArray& Data() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

void ReleaseTexture(MATERIAL3D& material)
{
    // Releases only when the material has a texture and a texture source exists; otherwise nothing
    // happens.
    if (CTexture* texture = material.GetTexture()) {
        if (ITextureSource* source = GetTextureSource())
            source->ReleaseTexture(texture);
    }
}

C3DModel::Group MakeGroup(int materialIndex, size_t room)
{
    C3DModel::Group group;
    group.materialIndex = materialIndex;
    // Only reserves; the cap LoadFrom enforces is kept in its own list.
    group.triangles.reserve(room);
    return group;
}

} // namespace

C3DModel::C3DModel() = default;

C3DModel::~C3DModel()
{
    Free();
}

void C3DModel::Free()
{
    for (MATERIAL3D& material : m_materials)
        ReleaseTexture(material);
    m_materials.clear();
    m_meshes.clear();
}

void C3DModel::SetProportions(float a, float b, float c)
{
    m_proportions[0] = a;
    m_proportions[1] = b;
    m_proportions[2] = c;
    // The box spans ±a, ±b, ±c, centred on the origin.
    const float box[6] = { -a, -b, -c, a, b, c };
    std::copy(box, box + 6, m_box);
}

bool C3DModel::LoadFrom3ds(const char* relativePath)
{
    // Free runs first, so a file that fails to load leaves an empty model, unlike Load3dm.
    Free();
    // The path is taken relative to g_szCurrentPath.
    const QString path = g_szCurrentPath + QString::fromUtf8(relativePath);
    L3DS reader;
    if (!reader.LoadFile(path.toUtf8().constData()))
        return false;
    LoadFrom(reader);
    return true;
}

void C3DModel::LoadFrom(const L3DS& reader)
{
    Free();
    // Materials keep the reader's order, so a group's material index addresses m_materials
    // directly.
    for (std::uint32_t i = 0; i < reader.GetMaterialCount(); ++i) {
        const LMaterial& source = reader.GetMaterial(i);
        MATERIAL3D material;
        material.SetName(source.GetName().c_str());
        const LMap& map = source.GetTextureMap1();
        // Materials take UTF-8.
        material.SetTexture(Decode3dsText(map.mapName).toUtf8().constData());
        material.SetTextureRepeat(map.uScale, map.vScale);
        const LColor3& a = source.GetAmbientColor();
        const LColor3& d = source.GetDiffuseColor();
        const LColor3& s = source.GetSpecularColor();
        material.SetAmbient(a.r, a.g, a.b);
        material.SetDiffuse(d.r, d.g, d.b);
        material.SetSpecular(s.r, s.g, s.b);
        material.SetShininess(source.GetShininess());
        // The reader gives a fraction, the material takes percent.
        material.SetTransparency(source.GetTransparency() * 100.0f);
        m_materials.push_back(material);
    }

    // Bounds start far outside any coordinate, so the first vertex sets them; if no mesh has a
    // vertex, low stays above high.
    float low[3] = { 1e10f, 1e10f, 1e10f };
    float high[3] = { -1e10f, -1e10f, -1e10f };
    for (std::uint32_t m = 0; m < reader.GetMeshCount(); ++m) {
        const LMesh& source = reader.GetMesh(m);
        Mesh mesh;
        mesh.vertices.resize(source.GetVertexCount());
        for (std::uint32_t v = 0; v < source.GetVertexCount(); ++v) {
            const LVector4& p = source.GetVertex(v);
            const LVector3& n = source.GetNormal(v);
            const LVector2& t = source.GetUV(v);
            mesh.vertices[v] = { { p.x, p.y, p.z }, { n.x, n.y, n.z }, { t.x, t.y } };
            const float xyz[3] = { p.x, p.y, p.z };
            for (int k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], xyz[k]);
                high[k] = std::max(high[k], xyz[k]);
            }
        }

        // One group per material the mesh names, with room for the faces it listed, then the
        // default group for the rest.
        const size_t faceCount = source.GetTriangleCount();
        std::vector<size_t> room;
        size_t listed = 0;
        for (std::uint32_t g = 0; g < source.GetMaterialCount(); ++g) {
            room.push_back(source.GetMaterialFaceCount(g));
            listed += room.back();
            mesh.groups.push_back(MakeGroup(int(source.GetMaterial(g)), room.back()));
        }
        // Faces the material lists do not cover go to the default group: 10 faces with lists of 4
        // and 3 leave room for 3; lists adding up past the face count leave none.
        room.push_back(faceCount > listed ? faceCount - listed : 0);
        mesh.groups.push_back(MakeGroup(-1, room.back()));
        const size_t last = mesh.groups.size() - 1;

        for (std::uint32_t f = 0; f < faceCount; ++f) {
            const LTri& tri = source.GetTri(f);
            const Triangle triangle { tri.a, tri.b, tri.c };
            bool matched = false;
            bool placed = false;
            // Only the material groups are searched; several may name the same material, and a
            // face goes to the first of them with room left.
            for (size_t g = 0; g < last && !placed; ++g) {
                if (mesh.groups[g].materialIndex < 0
                    || std::uint32_t(mesh.groups[g].materialIndex) != tri.materialId)
                    continue;
                matched = true;
                if (mesh.groups[g].triangles.size() < room[g]) {
                    mesh.groups[g].triangles.push_back(triangle);
                    placed = true;
                }
            }
            if (matched)
                continue; // placed, or its group was full and the face is dropped
            if (mesh.groups[last].triangles.size() >= room[last])
                break; // the default group is full: the remaining faces are dropped
            mesh.groups[last].triangles.push_back(triangle);
        }
        m_meshes.push_back(std::move(mesh));
    }
    // Low above high means no vertex was seen at all.
    if (low[0] > high[0]) {
        // Nothing to measure: an empty model keeps proportions and box at zero.
        SetProportions(0.0f, 0.0f, 0.0f);
        return;
    }
    for (int k = 0; k < 3; ++k) {
        // Raw bounds stay in m_box; Normalise reads them but leaves them unchanged.
        m_box[k] = low[k];
        m_box[3 + k] = high[k];
    }
    Normalise();
}

void C3DModel::Normalise()
{
    float centre[3];
    float extent[3];
    for (int k = 0; k < 3; ++k) {
        centre[k] = (m_box[k] + m_box[3 + k]) / 2.0f;
        extent[k] = m_box[3 + k] - m_box[k];
    }
    // The largest extent, ties going to z: extents 2, 4, 1 give 4.
    float largest = extent[0] > extent[1] ? extent[0] : extent[1];
    if (extent[2] >= largest)
        largest = extent[2];

    for (Mesh& mesh : m_meshes) {
        for (Vertex& v : mesh.vertices) {
            for (int k = 0; k < 3; ++k) {
                // A model flat along an axis stays flat there instead of dividing by zero.
                v.position[k] = extent[k] > 0.0f ? (v.position[k] - centre[k]) / extent[k] : 0.0f;
            }
            // Swaps y and z, negating the old y, for positions and normals alike; after the
            // division each coordinate lies between -0.5 and 0.5.
            const float y = v.position[1];
            v.position[1] = v.position[2];
            v.position[2] = -y;
            const float ny = v.normal[1];
            v.normal[1] = v.normal[2];
            v.normal[2] = -ny;
        }
    }
    if (largest > 0.0f) {
        // Ordered to match the swapped axes: extents 2, 4, 1 on x, y, z give 0.5, 0.25 and 1.
        m_proportions[0] = extent[0] / largest;
        m_proportions[1] = extent[2] / largest;
        m_proportions[2] = extent[1] / largest;
    } else {
        m_proportions[0] = m_proportions[1] = m_proportions[2] = 0.0f;
    }
}

void C3DModel::Draw(const float* size) const
{
    // Drawing needs a current GL context; without one nothing is drawn.
    if (!HasCurrentGLContext())
        return;
    // A null size draws at the normalised proportions.
    const float* s = size ? size : m_proportions;
    glPushMatrix();
    // Lighting, enable and texture state changed below are restored by glPopAttrib, so material
    // changes do not reach later drawing.
    glPushAttrib(GL_LIGHTING_BIT | GL_ENABLE_BIT | GL_TEXTURE_BIT);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    for (const Mesh& mesh : m_meshes) {
        const size_t last = mesh.groups.size() - 1;
        for (size_t g = 0; g < mesh.groups.size(); ++g) {
            const Group& group = mesh.groups[g];
            const int index = group.materialIndex;
            // The last group always uses the default material, whatever index it holds, and so do
            // groups whose index is out of range.
            const bool ownMaterial = g != last && index >= 0 && index < int(m_materials.size());
            bool textured = false;
            float repeat[2] = { 1.0f, 1.0f };
            if (ownMaterial) {
                const MATERIAL3D& material = m_materials[size_t(index)];
                material.Apply();
                material.GetTextureRepeat(textured, repeat[0], repeat[1]);
            } else {
                ApplyDefaultMaterial();
            }
            glBegin(GL_TRIANGLES);
            for (const Triangle& triangle : group.triangles) {
                for (std::uint16_t corner : triangle) {
                    const Vertex& v = mesh.vertices[corner];
                    glNormal3fv(v.normal);
                    // Texture coordinates are sent only for a textured material, scaled by its
                    // repeat: u of 0.5 with a repeat of 4 gives 2.
                    if (textured)
                        glTexCoord2f(v.uv[0] * repeat[0], v.uv[1] * repeat[1]);
                    glVertex3f(v.position[0] * s[0], v.position[1] * s[1], v.position[2] * s[2]);
                }
            }
            glEnd();
        }
    }
    glPopAttrib();
    glPopMatrix();
}

// --- cache file
// ------------------------------------------------------------------------------------

bool C3DModel::Load3dm(const char* path)
{
    const QString fileName = QString::fromUtf8(path);
    // Only names containing .3dm somewhere are accepted.
    if (!fileName.contains(QLatin1String(".3dm")))
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    PackedReader in(bytes);
    // Logs the reason and yields false, so each check can return it directly.
    const auto refuse = [&fileName](const char* reason) {
        qWarning().noquote() << "Model cache file" << fileName << "refused:" << reason;
        return false;
    };

    struct MaterialRecord
    {
        float colours[9];
        float shininess;
        float transparency;
        // One byte beyond the field, so the name is terminated whatever the file holds.
        char texture[kTextureNameBytes + 1];
        float repeat[2];
    };
    qint32 materialCount = 0;
    if (!in.Count(materialCount, kMaterialRecordSize))
        return refuse("material count");
    std::vector<MaterialRecord> materials(static_cast<size_t>(materialCount));
    for (MaterialRecord& m : materials) {
        if (!in.Floats(m.colours, 9) || !in.Float(m.shininess) || !in.Float(m.transparency)
            || !in.Bytes(m.texture, kTextureNameBytes) || !in.Floats(m.repeat, 2))
            return refuse("material record");
        m.texture[kTextureNameBytes] = '\0';
    }

    qint32 meshCount = 0;
    // Eight bytes is the least a mesh takes: its vertex count and group count.
    if (!in.Count(meshCount, 8))
        return refuse("mesh count");
    std::vector<Mesh> meshes(static_cast<size_t>(meshCount));
    for (Mesh& mesh : meshes) {
        qint32 vertexCount = 0;
        // Corners are 16-bit, so a mesh cannot address more than 65536 vertices.
        if (!in.Count(vertexCount, kVertexRecordSize) || vertexCount > 65536)
            return refuse("vertex count");
        mesh.vertices.resize(size_t(vertexCount));
        for (Vertex& v : mesh.vertices) {
            if (!in.Floats(v.position, 3) || !in.Floats(v.normal, 3) || !in.Floats(v.uv, 2))
                return refuse("vertex record");
        }
        qint32 groupCount = 0;
        // At least one group is required, because Draw treats the last group as the default one.
        if (!in.Count(groupCount, 8) || groupCount < 1)
            return refuse("group count");
        mesh.groups.resize(size_t(groupCount));
        for (Group& group : mesh.groups) {
            qint32 index = 0;
            qint32 triangleCount = 0;
            // -1 means the default material; any other index must name a material of this file.
            if (!in.Int32(index) || index < -1 || index >= materialCount)
                return refuse("group material");
            if (!in.Count(triangleCount, kTriangleRecordSize))
                return refuse("triangle count");
            group.materialIndex = index;
            group.triangles.resize(size_t(triangleCount));
            for (Triangle& triangle : group.triangles) {
                for (std::uint16_t& corner : triangle) {
                    // A corner beyond the vertex list is refused, so Draw never reads outside it.
                    if (!in.UInt16(corner) || corner >= vertexCount)
                        return refuse("triangle corner");
                }
            }
        }
    }
    float proportions[3];
    float box[6];
    if (!in.Floats(proportions, 3) || !in.Floats(box, 6))
        return refuse("proportions or box");

    // Reached only after the whole file has parsed, so any refusal above leaves the current model
    // as it was.
    Free();
    for (const MaterialRecord& m : materials) {
        MATERIAL3D material;
        material.SetAmbient(m.colours[0], m.colours[1], m.colours[2]);
        material.SetDiffuse(m.colours[3], m.colours[4], m.colours[5]);
        material.SetSpecular(m.colours[6], m.colours[7], m.colours[8]);
        material.SetShininess(m.shininess);
        material.SetTransparency(m.transparency * 100.0f);
        material.SetTexture(m.texture);
        material.SetTextureRepeat(m.repeat[0], m.repeat[1]);
        m_materials.push_back(material);
    }
    m_meshes = std::move(meshes);
    std::copy(proportions, proportions + 3, m_proportions);
    std::copy(box, box + 6, m_box);
    return true;
}

bool C3DModel::Save3dm(const char* path) const
{
    PackedWriter out;
    // Record order must match Load3dm's reads field for field.
    out.Int32(qint32(m_materials.size()));
    for (const MATERIAL3D& material : m_materials) {
        out.Floats(material.GetAmbient(), 3);
        out.Floats(material.GetDiffuse(), 3);
        out.Floats(material.GetSpecular(), 3);
        out.Float(material.GetShininess());
        out.Float(material.GetTransparency());
        // Zeroed first, so whatever part of the fixed field the name leaves unused is written as
        // zeros.
        char name[kTextureNameBytes] = {};
        CopyBounded(name, kTextureNameBytes, material.GetTextureFile());
        out.Bytes(name, kTextureNameBytes);
        bool textured = false;
        // The defaults of 1 stand when GetTextureRepeat leaves them unset.
        float repeat[2] = { 1.0f, 1.0f };
        material.GetTextureRepeat(textured, repeat[0], repeat[1]);
        out.Floats(repeat, 2);
    }
    out.Int32(qint32(m_meshes.size()));
    for (const Mesh& mesh : m_meshes) {
        out.Int32(qint32(mesh.vertices.size()));
        for (const Vertex& v : mesh.vertices) {
            out.Floats(v.position, 3);
            out.Floats(v.normal, 3);
            out.Floats(v.uv, 2);
        }
        out.Int32(qint32(mesh.groups.size()));
        for (const Group& group : mesh.groups) {
            out.Int32(group.materialIndex);
            out.Int32(qint32(group.triangles.size()));
            for (const Triangle& triangle : group.triangles) {
                for (std::uint16_t corner : triangle)
                    out.UInt16(corner);
            }
        }
    }
    out.Floats(m_proportions, 3);
    out.Floats(m_box, 6);

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier cache file in place.
    QSaveFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(out.Data()) != out.Data().size()
        || !file.commit()) {
        qWarning().noquote() << "Model cache file" << file.fileName()
                             << "not written:" << file.errorString();
        return false;
    }
    return true;
}
