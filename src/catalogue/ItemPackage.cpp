#include "catalogue/ItemPackage.h"

#include "catalogue/ZipUnpack.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <minizip/unzip.h>

#include <cstdio>

namespace {

const QString kStagingPrefix = QStringLiteral(".incoming-");

bool Fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// Moves the first 3DS model under entry onto modelPath and every other file to the top folder.
void GatherModelFiles(const QFileInfo& entry, const QString& topFolder, const QString& modelPath)
{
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
        QFile::rename(entry.filePath(), modelPath);
        return;
    }
    QFile::rename(entry.filePath(), topFolder + u'/' + entry.fileName());
}

bool WriteItemFiles(const QDir& folder, const QStringList& targets)
{
    QByteArray list;
    for (const QString& target : targets) {
        const QFileInfo info(target);
        list += QByteArray::number(info.size()) + ' ' + folder.relativeFilePath(target).toUtf8() + '\n';
    }
    QSaveFile file(folder.filePath(QLatin1String(kItemFilesName)));
    return file.open(QIODevice::WriteOnly) && file.write(list) == list.size() && file.commit();
}

} // namespace

bool IsItemWhole(const QString& itemFolder, const QString& mainFile)
{
    if (!QFileInfo(mainFile).isFile())
        return false;
    QFile file(QDir(itemFolder).filePath(QLatin1String(kItemFilesName)));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QDir folder(itemFolder);
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const qsizetype blank = line.indexOf(' ');
        bool ok = false;
        const qint64 size = line.left(blank).toLongLong(&ok);
        const QString relative = QString::fromUtf8(line.mid(blank + 1));
        if (blank <= 0 || !ok || relative.isEmpty() || QDir::isAbsolutePath(relative)
            || relative.split(u'/').contains(QLatin1String("..")))
            return false;
        const QFileInfo info(folder.filePath(relative));
        if (!info.isFile() || info.size() != size)
            return false;
    }
    return true;
}

int RemoveStaleStagingFolders(const QString& folder)
{
    int removed = 0;
    const QStringList pattern { kStagingPrefix + u'*' };
    auto sweep = [&](const QDir& dir) {
        for (const QFileInfo& staging : dir.entryInfoList(pattern, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (staging.isSymLink())
                continue;
            if (QDir(staging.filePath()).removeRecursively()) {
                qInfo().noquote() << "removed" << staging.filePath() << "left by an unpack that never ended";
                ++removed;
            } else {
                qWarning().noquote() << "cannot remove" << staging.filePath();
            }
        }
    };
    const QDir root(folder);
    sweep(root);
    for (const QFileInfo& child : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!child.isSymLink())
            sweep(QDir(child.filePath()));
    }
    return removed;
}

bool UnpackItemPackage(const QString& packagePath, const QString& itemFolder, QString* error,
    const QString& gatherModelAs)
{
    unzFile zip = unzOpen64(QFile::encodeName(packagePath).constData());
    if (!zip) {
        qWarning() << "Cannot open zip file";
        return Fail(error, QStringLiteral("%1 is no zip archive").arg(packagePath));
    }
    qInfo() << "zip file opened";
    QTemporaryDir staging(QDir(itemFolder).filePath(kStagingPrefix + QStringLiteral("XXXXXX")));
    const int result = staging.isValid() ? extractZipHere(zip, staging.path()) : ZipResult::WriteFailed;
    unzClose(zip);
    if (result == ZipResult::TooLarge)
        return Fail(error, QStringLiteral("%1 would unpack to more than %2 MB (or a file larger than its entry says)")
                               .arg(packagePath)
                               .arg(kMaxZipTotalBytes >> 20));
    if (result != ZipResult::Ok)
        return Fail(error, QStringLiteral("%1 cannot be unpacked (%2)").arg(packagePath).arg(result));

    if (!gatherModelAs.isEmpty())
        GatherModelFiles(QFileInfo(staging.path()), staging.path(), staging.filePath(gatherModelAs));

    const QDir incoming(staging.path());
    const QDir folder(itemFolder);
    QDirIterator it(staging.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
        QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = folder.filePath(incoming.relativeFilePath(source));
        // The item's own file list is never taken from a package.
        if (incoming.relativeFilePath(source) == QLatin1String(kItemFilesName))
            continue;
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return Fail(error, QStringLiteral("cannot create %1").arg(target));
        } else {
            files.append(source);
        }
    }
    // From here until the new list is written, the item is not whole.
    const QString listPath = folder.filePath(QLatin1String(kItemFilesName));
    if (QFileInfo::exists(listPath) && !QFile::remove(listPath))
        return Fail(error, QStringLiteral("cannot remove %1").arg(listPath));
    QStringList targets;
    for (const QString& source : files) {
        const QString target = folder.filePath(incoming.relativeFilePath(source));
        QDir().mkpath(QFileInfo(target).path());
        // rename() replaces an older file of that name in one step.
        if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
            return Fail(error, QStringLiteral("cannot move %1 into place").arg(target));
        targets.append(target);
    }
    if (!WriteItemFiles(folder, targets))
        return Fail(error, QStringLiteral("cannot write %1").arg(listPath));
    return true;
}
