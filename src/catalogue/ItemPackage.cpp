/*
 * Unpacks an item package through a staging folder and tracks whether item folders are whole.
 * UnpackItemPackage extracts into a QTemporaryDir and optionally gathers the model with
 * GatherModelFiles. It then lists the staged files and, inside BeginStagedMoves/EndStagedMoves,
 * removes the old file list, moves each file over and writes the new list with WriteItemFiles.
 * IsItemWhole checks a folder against that list, and ItemFolderOf maps a file to its item folder
 * under the model root. The staging folder goes out of scope, and QTemporaryDir removes it, on
 * every return.
 */
#include "catalogue/ItemPackage.h"

#include "catalogue/ZipUnpack.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <minizip/unzip.h>

namespace {

bool Fail(QString* error, const QString& why)
{
    // Fills error only when one is given. It always returns false, so callers can return its
    // result directly.
    if (error)
        *error = why;
    return false;
}

// Moves the first 3DS model under entry onto modelPath and every other file to the top folder.
void GatherModelFiles(const QFileInfo& entry, const QString& topFolder, const QString& modelPath)
{
    // A symbolic link to a folder takes the file branch below, so it is moved as it is and never
    // followed.
    if (entry.isDir() && !entry.isSymLink()) {
        // Name order, so "the first 3DS file met" is the same on every machine.
        const QFileInfoList children = QDir(entry.filePath())
                                           .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                   | QDir::Hidden | QDir::System,
                                               QDir::Name);
        for (const QFileInfo& child : children) {
            GatherModelFiles(child, topFolder, modelPath);
            if (child.isDir() && !child.isSymLink())
                QDir(entry.filePath()).rmdir(child.fileName()); // only when emptied
        }
        return;
    }
    // A rename onto a name that exists (itself included) fails and leaves the file where it is.
    if (entry.suffix().compare(QLatin1String("3DS"), Qt::CaseInsensitive) == 0) {
        // For example, with modelPath "<staging>/7.3DS", the first "sub/a.3ds" becomes 7.3DS. A
        // later "sub/b.3DS" then fails its rename and stays, so "sub" is not emptied and is kept.
        QFile::rename(entry.filePath(), modelPath);
        return;
    }
    // A file whose name already exists at the top stays where it is.
    QFile::rename(entry.filePath(), topFolder + u'/' + entry.fileName());
}

bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    // QSaveFile replaces path only on commit, so a reader never sees a half-written list.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool WriteItemFiles(const QDir& folder, const QStringList& targets)
{
    QByteArray list;
    for (const QString& target : targets) {
        const QFileInfo info(target);
        // Sizes are read from the moved targets; for example, a 2048-byte "tex/wall.jpg" gives the
        // line "2048 tex/wall.jpg".
        list += QByteArray::number(info.size()) + ' ' + folder.relativeFilePath(target).toUtf8() + '\n';
    }
    return WriteWhole(folder.filePath(QLatin1String(kItemFilesName)), list);
}

} // namespace

bool IsItemUnpackUnfinished(const QString& itemFolder)
{
    return HasUnfinishedMoves(itemFolder);
}

QString ItemFolderOf(const QString& file, const QString& modelRoot)
{
    // Both paths are made absolute and cleaned, so a relative root such as "./model" compares
    // alike with an absolute one.
    const QString root = QDir::cleanPath(QFileInfo(modelRoot).absoluteFilePath());
    const QString relative
        = QDir(root).relativeFilePath(QDir::cleanPath(QFileInfo(file).absoluteFilePath()));
    const qsizetype slash = relative.indexOf(u'/');
    // For example, root "/app/model" and file "/app/model/7/7.3DS" give "/app/model/7". A file
    // lying directly in the root (no slash) or outside it gives an empty result.
    if (slash <= 0 || relative.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(relative))
        return QString();
    return root + u'/' + relative.left(slash);
}

bool IsItemWhole(const QString& itemFolder, const QString& mainFile)
{
    // A missing main file or a marked folder fails before the list is read. A missing list fails
    // as well, and that covers items unpacked before lists existed.
    if (!QFileInfo(mainFile).isFile() || IsItemUnpackUnfinished(itemFolder))
        return false;
    QFile file(QDir(itemFolder).filePath(QLatin1String(kItemFilesName)));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QDir folder(itemFolder);
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        // The line is split at its first blank, so a listed path may itself contain blanks.
        const qsizetype blank = line.indexOf(' ');
        bool ok = false;
        const qint64 size = line.left(blank).toLongLong(&ok);
        const QString relative = QString::fromUtf8(line.mid(blank + 1));
        // A malformed line, an absolute path or a ".." segment makes the item count as not whole.
        if (blank <= 0 || !ok || relative.isEmpty() || QDir::isAbsolutePath(relative)
            || relative.split(u'/').contains(QLatin1String("..")))
            return false;
        const QFileInfo info(folder.filePath(relative));
        // A listed file that is missing, or that has a different size, means the item is not
        // whole.
        if (!info.isFile() || info.size() != size)
            return false;
    }
    return true;
}

bool UnpackItemPackage(const QString& packagePath, const QString& itemFolder, QString* error,
    const QString& gatherModelAs, QString* userReason)
{
    unzFile zip = unzOpen64(QFile::encodeName(packagePath).constData());
    if (!zip) {
        qWarning() << "Cannot open zip file";
        return Fail(error, QStringLiteral("%1 is no zip archive").arg(packagePath));
    }
    qInfo() << "zip file opened";
    QTemporaryDir staging(StagingFolderPattern(itemFolder));
    // When the staging folder cannot be made, the result is a write failure and the archive is
    // never read.
    const int result = staging.isValid() ? extractZipHere(zip, staging.path()) : ZipResult::WriteFailed;
    // The archive is closed before any result is checked, so every path below has already closed
    // it.
    unzClose(zip);
    // Beyond the technical reason, a package that is too large gets a reason in the user's words,
    // with the limit given in MB (kMaxZipTotalBytes shifted right by 20).
    if (result == ZipResult::TooLarge) {
        if (userReason)
            *userReason = QStringLiteral("模型包过大：解压后超过 %1 MB 的上限")
                              .arg(kMaxZipTotalBytes >> 20);
        return Fail(error, QStringLiteral("%1 would unpack to more than %2 MB (or a file larger than its entry says)")
                               .arg(packagePath)
                               .arg(kMaxZipTotalBytes >> 20));
    }
    if (result != ZipResult::Ok)
        return Fail(error, QStringLiteral("%1 cannot be unpacked (%2)").arg(packagePath).arg(result));

    // Gathering happens inside staging, so the item folder only ever sees the result.
    if (!gatherModelAs.isEmpty())
        GatherModelFiles(QFileInfo(staging.path()), staging.path(), staging.filePath(gatherModelAs));

    const QDir incoming(staging.path());
    const QDir folder(itemFolder);
    QDirIterator it(staging.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
        QDirIterator::Subdirectories);
    QStringList sources;
    QStringList relativeTargets;
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = incoming.relativeFilePath(source);
        const QString target = folder.filePath(relative);
        // The item's own file list and mark are never taken from a package.
        const QString top = relative.section(u'/', 0, 0);
        // For example, a package entry named ".unpacked", or anything under a folder of that name,
        // is skipped.
        if (top == QLatin1String(kItemFilesName) || top == QLatin1String(kUnpackMarkName))
            continue;
        // Folders are created in the item folder right away (mkpath keeps existing ones). A
        // failure here returns before the mark is set, with no existing file touched.
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return Fail(error, QStringLiteral("cannot create %1").arg(target));
        } else {
            sources.append(source);
            relativeTargets.append(relative);
        }
    }
    // From here until the new list is written, the item is not whole, and the mark says that it
    // is not an older item either (a failure below leaves it there).
    if (!BeginStagedMoves(itemFolder, relativeTargets, error))
        return false;
    const QString listPath = folder.filePath(QLatin1String(kItemFilesName));
    // The old list is removed before the first move, so an interrupted unpack never leaves a list
    // that vouches for mixed files.
    if (QFileInfo::exists(listPath) && !QFile::remove(listPath))
        return Fail(error, QStringLiteral("cannot remove %1").arg(listPath));
    QStringList targets;
    // A failed move returns with the mark still set, so IsItemUnpackUnfinished reports the folder.
    for (qsizetype i = 0; i < sources.size(); ++i) {
        targets.append(folder.filePath(relativeTargets[i]));
        if (!MoveStagedFile(sources[i], targets.last(), error))
            return false;
    }
    if (!WriteItemFiles(folder, targets))
        return Fail(error, QStringLiteral("cannot write %1").arg(listPath));
    // The new list speaks for the whole item, so whatever an earlier unpack left unfinished in
    // the folder is settled too.
    return EndStagedMoves(itemFolder, FilesOfUnfinishedMoves(itemFolder), error);
}
