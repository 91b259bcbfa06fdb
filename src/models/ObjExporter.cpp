/*
 * Writes the scene as OBJ text and its MTL library through CExportFile, so neither file replaces
 * an older one unless its whole text went out. The constructor resolves folder and name with
 * PrepareExport, makes the picture folder, and opens both files only when that succeeded. WriteObj
 * checks every face index first, then writes all positions, then all texture coordinates, then all
 * normals, then each object's faces, handing the text to the file after each object so the buffer
 * holds one object at a time. Failed keeps the first error in m_strError and marks the given file
 * failed so it is never committed.
 */
#include "models/ObjExporter.h"

#include "core/Material3D.h"
#include "core/Object.h"
#include "models/SceneExport.h"

#include <QByteArray>

#include <charconv>

namespace {

// "%.4f" without the C library's locale: the decimal mark is always a point.
void AppendFixed(QByteArray& text, float value)
{
    char buffer[64];
    // The largest float, about 3.4e38, needs 39 integer digits, a sign, the point and four
    // decimals, 45 characters in all, so 64 always fits; 1.5f comes out as "1.5000".
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, double(value), std::chars_format::fixed, 4);
    // to_chars writes no terminator, so the length comes from result.ptr.
    text.append(buffer, result.ptr - buffer);
}

// For example ("v", {1, 2.5, 0}) appends "v 1.0000 2.5000 0.0000\n".
void AppendLine(QByteArray& text, const char* key, std::initializer_list<float> values)
{
    text += key;
    for (float value : values) {
        text += ' ';
        AppendFixed(text, value);
    }
    text += '\n';
}

// The same number three times because "vt" and "vn" lines are written one per vertex in vertex
// order; 7 appends " 7/7/7".
void AppendCorner(QByteArray& text, unsigned long long number)
{
    const QByteArray n = QByteArray::number(number);
    text += ' ' + n + '/' + n + '/' + n;
}

} // namespace

CObjExporter::CObjExporter(const QString& path)
    : m_pTextures(std::make_unique<CTextureCopier>())
{
    // PrepareExport sets m_strError when the path names no file or the folder cannot be made;
    // folder and name are kept either way.
    const ExportLocation location = PrepareExport(path, QStringLiteral(".obj"), m_strError);
    m_strFolder = location.folder;
    m_strName = location.name;
    if (m_strError.isEmpty())
        m_strError = MakeExportFolder(PictureFolder());
    // On any error neither file is opened, and WriteObj and WriteMtl then report m_strError.
    if (!m_strError.isEmpty())
        return;
    m_pObjFile = std::make_unique<CExportFile>(ObjPath());
    m_pMtlFile = std::make_unique<CExportFile>(MtlPath());
}

CObjExporter::~CObjExporter() = default;

QString CObjExporter::ObjPath() const
{
    return m_strFolder + u'/' + m_strName + QStringLiteral(".obj");
}

QString CObjExporter::MtlPath() const
{
    return m_strFolder + u'/' + m_strName + QStringLiteral(".mtl");
}

// Always returns false so callers can return it directly; a null file only records the reason.
bool CObjExporter::Failed(CExportFile* file, const QString& reason)
{
    if (m_strError.isEmpty())
        m_strError = reason;
    if (file)
        file->Fail(reason);
    return false;
}

bool CObjExporter::WriteObj(const std::vector<CObject*>& objects)
{
    // A null file means the constructor stopped early; its reason is already in m_strError.
    if (!m_pObjFile)
        return Failed(nullptr, m_strError);
    if (!m_pObjFile->Ok())
        return Failed(nullptr, m_pObjFile->ErrorString());
    if (objects.empty())
        return Failed(m_pObjFile.get(), QStringLiteral("the scene is empty"));
    // Every index is checked before anything is written, so a bad face cancels the file and leaves
    // any older one in place. An object of 12 floats has 4 vertices, so index 4 fails.
    for (std::size_t j = 0; j < objects.size(); ++j) {
        const CObject& object = *objects[j];
        const std::size_t vertices = object.GetVertices().size() / 3;
        for (const auto& list : object.GetIndexLists()) {
            for (unsigned int index : list.second) {
                if (index >= vertices) {
                    return Failed(m_pObjFile.get(),
                        QStringLiteral("object_%1 has a face naming vertex %2 of %3")
                            .arg(j)
                            .arg(index)
                            .arg(vertices));
                }
            }
        }
    }
    CExportFile& file = *m_pObjFile;

    QByteArray text = "# This is a obj file of 3D scene!\n";
    // The MTL is named without a folder because both files sit in the same folder.
    text += "mtllib " + (m_strName + QStringLiteral(".mtl")).toUtf8() + '\n';
    text += "\ng default\n\n";
    for (const CObject* object : objects) {
        const std::vector<float>& v = object->GetVertices();
        const CMatrix4 placement = ExportPlacement(*object);
        // A trailing group of fewer than three floats is skipped, matching the vertex count of
        // size / 3.
        for (std::size_t i = 0; i + 3 <= v.size(); i += 3) {
            const CVector4 p = placement * CVector4(v[i], v[i + 1], v[i + 2], 1.0f);
            AppendLine(text, "v", { p.x, p.y, p.z });
        }
        file.Write(text);
        text.clear();
    }
    text += "\n#Vertex end\n\n";
    for (const CObject* object : objects) {
        const std::vector<float>& t = object->GetTexCoords();
        const std::size_t vertices = object->GetVertices().size() / 3;
        // Exactly one "vt" per vertex keeps the numbering aligned with the "v" lines, which the
        // n/n/n corners rely on.
        for (std::size_t i = 0; i < vertices; ++i) {
            if (2 * i + 2 <= t.size())
                AppendLine(text, "vt", { t[2 * i], t[2 * i + 1] });
            else
                text += "vt 0.0000 0.0000\n";
        }
        file.Write(text);
        text.clear();
    }
    text += "\n#Vertex Texture Coordinate end\n\n";
    for (const CObject* object : objects) {
        const std::vector<float>& n = object->GetNormals();
        const std::size_t vertices = object->GetVertices().size() / 3;
        const CMatrix4 placement = ExportPlacement(*object);
        for (std::size_t i = 0; i < vertices; ++i) {
            // A vertex without a full normal gets the up vector (0, 1, 0).
            const CVector3 normal = 3 * i + 3 <= n.size()
                ? CVector3(n[3 * i], n[3 * i + 1], n[3 * i + 2])
                : CVector3(0.0f, 1.0f, 0.0f);
            // Normals go through RotateVector of the same placement, not the w = 1 product used
            // for positions.
            const CVector3 turned = placement.RotateVector(normal);
            AppendLine(text, "vn", { turned.x, turned.y, turned.z });
        }
        file.Write(text);
        text.clear();
    }
    text += "\n#Vertex Normal end\n\n";

    // Indices are per object, but OBJ numbers run from 1 over the whole file: with 8 vertices in
    // the first object, the second object's index 0 is written as 9.
    unsigned long long base = 1;
    for (std::size_t j = 0; j < objects.size(); ++j) {
        const CObject& object = *objects[j];
        // Indices left over after the last whole face are not written, since the loop needs f +
        // corners within the list.
        const std::size_t corners = ExportHoldsQuads(object) ? 4 : 3;
        text += "g object_" + QByteArray::number(qulonglong(j)) + "\n\n";
        for (const auto& list : object.GetIndexLists()) {
            // Names match WriteMtl's "newmtl" lines because both walk the same index lists.
            text += "usemtl " + QByteArray(list.first.GetName()) + '\n';
            const std::vector<unsigned int>& indices = list.second;
            for (std::size_t f = 0; f + corners <= indices.size(); f += corners) {
                text += 'f';
                for (std::size_t c = 0; c < corners; ++c)
                    AppendCorner(text, indices[f + c] + base);
                text += '\n';
            }
            text += '\n';
        }
        base += object.GetVertices().size() / 3;
        file.Write(text);
        text.clear();
    }
    // The file failed itself, so Failed gets no file and only records its reason.
    if (!file.Commit())
        return Failed(nullptr, file.ErrorString());
    return true;
}

bool CObjExporter::WriteMtl(const std::vector<CObject*>& objects)
{
    if (!m_pMtlFile)
        return Failed(nullptr, m_strError);
    CExportFile& file = *m_pMtlFile;
    // Local to this call, so image names are unique within one export.
    CExportTextureNames textureNames;
    for (const CObject* object : objects) {
        QByteArray text;
        for (const auto& list : object->GetIndexLists()) {
            const MATERIAL3D& m = list.first;
            text += "newmtl " + QByteArray(m.GetName()) + '\n';
            AppendLine(text, "\tKa", { m.GetAmbient()[0], m.GetAmbient()[1], m.GetAmbient()[2] });
            AppendLine(text, "\tKd", { m.GetDiffuse()[0], m.GetDiffuse()[1], m.GetDiffuse()[2] });
            AppendLine(text, "\tKs", { 0.0f, 0.0f, 0.0f });
            // Transparency 0.25 is written as "Tr 0.7500".
            AppendLine(text, "\tTr", { 1.0f - m.GetTransparency() });
            AppendLine(text, "\tNs", { m.GetShininess() });
            if (m.HasTextureFile()) {
                // The same tail gives the copy's destination and the relative "./picture/..." path
                // the MTL names.
                const QString tail = u'/' + textureNames.NameFor(m.GetTextureFile());
                // A failed copy fails the MTL file so it is not committed; the copier skips
                // destinations it has already handled.
                if (!m_pTextures->Copy(m.GetTextureFile(), PictureFolder() + tail))
                    return Failed(&file, m_pTextures->ErrorString());
                const QByteArray map = "./picture" + tail.toUtf8();
                text += "\tmap_Ka " + map + '\n';
                text += "\tmap_Kd " + map + '\n';
            }
            text += '\n';
        }
        file.Write(text);
    }
    if (!file.Commit())
        return Failed(nullptr, file.ErrorString());
    return true;
}
