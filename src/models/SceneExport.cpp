/*
 * Implements the shared export helpers: resolving folder and name from a chosen path, an object's
 * placement matrix and face size, an all-or-nothing output file over QSaveFile, and naming and
 * copying texture images. CExportTextureNames picks each image's file name and CTextureCopier
 * copies it there once; both locate the image through SourceOf, so they agree on which file an
 * image is.
 */
#include "models/SceneExport.h"

#include "core/Globals.h"
#include "core/HomeObject.h"
#include "core/Object.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

ExportLocation ExportLocationFor(const QString& path, const QString& suffix)
{
    ExportLocation location;
    location.folder = path;
    // "/a/Scene.OBJ" with ".obj" gives folder "/a/Scene" and name "Scene"; a path without the
    // suffix is itself the folder.
    if (path.endsWith(suffix, Qt::CaseInsensitive))
        location.folder.chop(suffix.size());
    // With no slash the whole folder string is the name; a trailing slash gives an empty name,
    // which PrepareExport reports.
    location.name = location.folder.mid(location.folder.lastIndexOf(u'/') + 1);
    return location;
}

QString MakeExportFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder))
        return QString();
    return QStringLiteral("cannot make the folder %1").arg(folder);
}

ExportLocation PrepareExport(const QString& path, const QString& suffix, QString& error)
{
    const ExportLocation location = ExportLocationFor(path, suffix);
    // The folder is not made when the name is empty.
    error = location.name.isEmpty() ? QStringLiteral("no file name in %1").arg(path)
                                    : MakeExportFolder(location.folder);
    return location;
}

CMatrix4 ExportPlacement(const CObject& object)
{
    CMatrix4 translation;
    translation.SetTranslationMatrix(object.GetPosition());
    CMatrix4 turn;
    turn.SetRotationY(object.GetRotationY());
    // The vertex is turned first, then moved.
    return translation * turn;
}

bool ExportHoldsQuads(const CObject& object)
{
    return MeshPrimitiveFor(object.GetType(), object.GetSubType()) == CHomeObject::kModeQuads;
}

CExportFile::CExportFile(const QString& path)
    : m_path(path)
    , m_file(path)
{
    // The open failure makes Ok false, so every later Write is dropped.
    if (!m_file.open(QIODevice::WriteOnly))
        m_error = QStringLiteral("cannot create %1: %2").arg(path, m_file.errorString());
}

CExportFile::~CExportFile()
{
    // An open file never committed is cancelled, leaving any existing target untouched.
    if (!m_bCommitted && m_file.isOpen())
        m_file.cancelWriting();
}

void CExportFile::Write(const char* data, std::size_t size)
{
    if (!Ok() || size == 0)
        return;
    if (m_file.write(data, qint64(size)) != qint64(size)) {
        Fail(QStringLiteral("writing %1 failed: %2").arg(m_path, m_file.errorString()));
        return;
    }
    // The count of accepted bytes is compared with the file size at Commit.
    m_nWritten += size;
}

void CExportFile::Fail(const QString& reason)
{
    // Only the first reason is kept.
    if (Ok())
        m_error = reason;
    if (m_file.isOpen())
        m_file.cancelWriting();
}

bool CExportFile::Commit()
{
    if (!Ok())
        return false;
    // QSaveFile commits even when flushing its buffer failed, so the flush and the size are
    // checked before the new file may replace the old one.
    if (!m_file.flush() || std::uint64_t(m_file.size()) != m_nWritten) {
        Fail(QStringLiteral("writing %1 failed: %2").arg(m_path, m_file.errorString()));
        return false;
    }
    // Set before commit() so the destructor does not cancel after a commit was tried.
    m_bCommitted = true;
    if (!m_file.commit()) {
        m_error = QStringLiteral("writing %1 failed: %2").arg(m_path, m_file.errorString());
        return false;
    }
    return true;
}

QString CTextureCopier::SourceOf(const char* textureFile)
{
    const QString file = QString::fromUtf8(textureFile);
    if (file.isEmpty())
        return QString();
    if (QFileInfo(file).isFile())
        return file;
    // Where the texture cache looks for a plain texture name.
    const QString cached = g_szCurrentPath + QStringLiteral("/model/texture/") + file;
    if (QFileInfo(cached).isFile())
        return cached;
    return QString();
}

CExportTextureNames::CExportTextureNames(Fit fit)
    : m_fit(std::move(fit))
{
}

QString CExportTextureNames::NameFor(const char* textureFile)
{
    const QString file = QString::fromUtf8(textureFile);
    const QString source = CTextureCopier::SourceOf(textureFile);
    // Found images are keyed by canonical path, so one picture reached through different paths
    // shares one name; a missing one is keyed by its texture text.
    const QString image = source.isEmpty() ? file : QFileInfo(source).canonicalFilePath();
    const auto known = m_nameOfImage.constFind(image);
    if (known != m_nameOfImage.constEnd())
        return *known;

    const QString base = file.mid(file.lastIndexOf(u'/') + 1);
    const qsizetype dot = base.lastIndexOf(u'.');
    // dot > 0 makes a name like ".png" all stem with no extension.
    const QString stem = dot > 0 ? base.left(dot) : base;
    const QString extension = dot > 0 ? base.mid(dot) : QString();
    // A bound no real export reaches; a fit that could not keep the number must not hang.
    constexpr int kMaxNumber = 1 << 20;
    QString name;
    // If "wood.jpg" is taken, another image named "Wood.JPG" tries "Wood.JPG" (taken, ignoring
    // case) and then gets "Wood_2.JPG".
    for (int n = 1; n <= kMaxNumber; ++n) {
        const QString number = n == 1 ? QString() : u'_' + QString::number(n);
        name = m_fit ? m_fit(base, stem, number, extension) : stem + number + extension;
        if (!m_taken.contains(name.toLower()))
            break;
    }
    m_taken.insert(name.toLower());
    m_nameOfImage.insert(image, name);
    return name;
}

bool CTextureCopier::Copy(const char* textureFile, const QString& destination)
{
    if (m_done.contains(destination))
        return true;
    // Recorded before copying, so a missing or failed image is not tried again for this
    // destination.
    m_done.insert(destination);
    const QString source = SourceOf(textureFile);
    QFile input(source);
    if (source.isEmpty() || !input.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Export: texture image" << QString::fromUtf8(textureFile)
                             << "not found, not copied";
        // A missing image does not fail the export.
        return true;
    }
    CExportFile output(destination);
    output.Write(input.readAll());
    // A read error fails the output so Commit returns false and the older file stays.
    if (input.error() != QFileDevice::NoError)
        output.Fail(QStringLiteral("reading %1 failed: %2").arg(source, input.errorString()));
    if (!output.Commit()) {
        m_error = output.ErrorString();
        return false;
    }
    return true;
}
