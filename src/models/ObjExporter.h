#pragma once

#include <QString>

#include <memory>
#include <vector>

class CExportFile;
class CObject;
class CTextureCopier;

// Writes the whole scene as a Wavefront OBJ file with its MTL material library: every object one
// group of faces in scene coordinates (y up, as in the scene), wall quads kept as quads. For a
// chosen path ".../Scene.obj" both files go into a folder of their own, ".../Scene/Scene.obj" and
// ".../Scene/Scene.mtl", with the texture images copied into its "picture" folder (each image
// under a name of its own, CExportTextureNames).
//
// Vertex numbers run over the whole file from 1; each corner of a face names its vertex, texture
// coordinate and normal by the same number, so the file has one "vt" and one "vn" line per vertex
// (objects with fewer texture coordinates are padded with 0 0). Numbers are written the same in
// every locale. A file appears only when it was written whole; ErrorString() says why not. Runs on
// the GUI thread.
class CObjExporter
{
public:
    // Sets the folder, name and picture folder from the path (its own ".obj" suffix, any case, is
    // dropped) and makes the folders.
    explicit CObjExporter(const QString& path);
    ~CObjExporter();
    CObjExporter(const CObjExporter&) = delete;
    CObjExporter& operator=(const CObjExporter&) = delete;

    // Writes the OBJ file; false with nothing written for an empty scene, a face naming a vertex
    // its object lacks, or a failed write.
    bool WriteObj(const std::vector<CObject*>& objects);
    // Writes the MTL file and copies the textures; false when a write or a copy failed.
    bool WriteMtl(const std::vector<CObject*>& objects);

    QString FolderPath() const { return m_strFolder; }
    QString ObjPath() const;
    QString MtlPath() const;
    QString PictureFolder() const { return m_strFolder + QStringLiteral("/picture"); }
    QString ErrorString() const { return m_strError; }

private:
    bool Failed(CExportFile* file, const QString& reason);

    QString m_strFolder;
    QString m_strName;
    QString m_strError;
    std::unique_ptr<CExportFile> m_pObjFile;
    std::unique_ptr<CExportFile> m_pMtlFile;
    std::unique_ptr<CTextureCopier> m_pTextures;
};
