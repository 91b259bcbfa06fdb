#pragma once

#include "core/Matrix4.h"

#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>

class CObject;

// What the two scene writers (3DS and OBJ/MTL) share: where an export goes, the file they write
// through, how an object's mesh is placed and read, and the copies of the texture images. They run
// on the GUI thread and read the objects while nothing changes them.

// The folder and base name of an export: the chosen path without its own suffix (matched ignoring
// case, and only at the end) is the folder the files go into; the name is that folder's last part.
struct ExportLocation
{
    QString folder;
    QString name;
};
ExportLocation ExportLocationFor(const QString& path, const QString& suffix);

// Makes the folder (and any missing parent); an error text, empty when it exists.
QString MakeExportFolder(const QString& folder);

// The location of an export at the path, its folder made; error is set (and the folder may be
// missing) when the path names no file or the folder cannot be made.
ExportLocation PrepareExport(const QString& path, const QString& suffix, QString& error);

// The matrix that places an object's mesh in the scene: its translation, then its turn about the
// vertical axis by its y rotation in degrees (what glTranslatef and glRotatef would build).
CMatrix4 ExportPlacement(const CObject& object);

// Whether the object's index lists hold quads (four indices a face) rather than triangles.
bool ExportHoldsQuads(const CObject& object);

// A file written whole or not at all: bytes go to a temporary file that replaces the target only
// when every write, the flush and the size check succeeded. The first failure is kept; writes
// after it are dropped.
class CExportFile
{
public:
    explicit CExportFile(const QString& path);
    ~CExportFile();
    CExportFile(const CExportFile&) = delete;
    CExportFile& operator=(const CExportFile&) = delete;

    bool Ok() const { return m_error.isEmpty(); }
    QString ErrorString() const { return m_error; }
    QString Path() const { return m_path; }
    std::uint64_t Written() const { return m_nWritten; }

    void Write(const char* data, std::size_t size);
    void Write(const QByteArray& bytes) { Write(bytes.constData(), std::size_t(bytes.size())); }
    // Marks the file failed with the reason (nothing more is written, nothing is committed).
    void Fail(const QString& reason);
    // Puts the file in place; false (and any older file kept) after a failure.
    bool Commit();

private:
    QString m_path;
    QSaveFile m_file;
    QString m_error;
    std::uint64_t m_nWritten = 0;
    bool m_bCommitted = false;
};

// Gives every distinct texture image of one export its own file name in the export folder, so
// two models whose pictures share a name ("wood.jpg") keep their own pictures. An image keeps its
// base name when no other image of the export took it (names compared ignoring case), else it
// gets "_2", "_3", ... before its extension; the same image has the same name wherever it is
// used. Images are told apart by the file they are read from, a missing one by its texture file.
class CExportTextureNames
{
public:
    // Makes a name from its parts for a format with limited names (the stem may be shortened,
    // the number and the extension are kept); the base name is the image's own, for the
    // format's rules.
    using Fit = std::function<QString(
        const QString& base, const QString& stem, const QString& number, const QString& extension)>;

    // Without a fit, names are not limited.
    explicit CExportTextureNames(Fit fit = {});

    // The name in the export folder of the image that the texture file names.
    QString NameFor(const char* textureFile);

private:
    Fit m_fit;
    QHash<QString, QString> m_nameOfImage;
    QSet<QString> m_taken; // lower case
};

// Copies the texture images of an export beside it, each destination once per export.
class CTextureCopier
{
public:
    // The image file a material's texture file names: the path itself when it exists, else the
    // same name in the texture cache's folder; empty when neither exists.
    static QString SourceOf(const char* textureFile);

    // Copies the image named by textureFile to destination. A missing image is not copied (the
    // export still names it) and is only reported on the console; false with ErrorString() when
    // the copy could not be written.
    bool Copy(const char* textureFile, const QString& destination);
    QString ErrorString() const { return m_error; }

private:
    QSet<QString> m_done;
    QString m_error;
};
