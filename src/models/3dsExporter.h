#pragma once

#include "core/Light.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CExportFile;
class CObject;
class CTextureCopier;

// Writes the whole scene as one 3DS file: every object one mesh in scene coordinates (turned from
// our y-up axes into the file's z-up axes) with its own copy of each of its materials, and the
// lights after the first as lights. For a chosen path ".../Scene.3ds" the file goes into a folder
// of its own, ".../Scene/Scene.3ds", with the texture images of the materials copied beside it
// (each image under a name of its own, CExportTextureNames).
//
// Every chunk length is computed before the chunk is written, so the file is written front to
// back; the bytes written are checked against the measured total. Counts and vertex indices of
// the format are 16 bits: an object beyond that is refused, never written cut. The file appears
// only when it was written whole; ErrorString() says why not. Runs on the GUI thread.
class C3dsExporter
{
public:
    // Largest vertex, texture-coordinate and face count of one mesh.
    static constexpr std::size_t kMaxMeshCount = 65535;
    // Longest texture file name written, in bytes (longer names are cut, the image copy too; a
    // numbered name keeps its number and extension).
    static constexpr int kMaxTextureNameBytes = 29;

    // Sets the folder and name from the path (its own ".3ds" suffix, any case, is dropped) and
    // makes the folder.
    explicit C3dsExporter(const QString& path);
    ~C3dsExporter();
    C3dsExporter(const C3dsExporter&) = delete;
    C3dsExporter& operator=(const C3dsExporter&) = delete;

    // Writes the file; false with nothing written for an empty scene, an object the format cannot
    // hold or any failed write or copy.
    bool Export(const std::vector<CObject*>& objects, const std::vector<CLight>& lights);

    // The length of the material, object and light chunks together (the editor chunk's content
    // after its mesh version).
    std::uint64_t MeasureEditorData(
        const std::vector<CLight>& lights, const std::vector<CObject*>& objects) const;
    // The steps of Export, in file order.
    bool WriteMaterials(const std::vector<CObject*>& objects);
    bool WriteObjects(const std::vector<CObject*>& objects);
    bool WriteLights(const std::vector<CLight>& lights);

    QString FolderPath() const { return m_strFolder; }
    QString FilePath() const;
    QString ErrorString() const;

private:
    bool Failed(const QString& reason);

    QString m_strFolder;
    QString m_strName;
    QString m_strError;
    std::unique_ptr<CExportFile> m_pFile;
    std::unique_ptr<CTextureCopier> m_pTextures;
};
