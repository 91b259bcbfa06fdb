#include "catalogue/ItemPackage.h"

#include "catalogue/ZipUnpack.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <minizip/unzip.h>

#include <cstdio>

namespace {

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

} // namespace

bool UnpackItemPackage(const QString& packagePath, const QString& itemFolder, QString* error,
    const QString& gatherModelAs)
{
    unzFile zip = unzOpen64(QFile::encodeName(packagePath).constData());
    if (!zip) {
        qWarning() << "Cannot open zip file";
        return Fail(error, QStringLiteral("%1 is no zip archive").arg(packagePath));
    }
    qInfo() << "zip file opened";
    QTemporaryDir staging(QDir(itemFolder).filePath(QStringLiteral(".incoming-XXXXXX")));
    const int result = staging.isValid() ? extractZipHere(zip, staging.path()) : ZipResult::WriteFailed;
    unzClose(zip);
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
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return Fail(error, QStringLiteral("cannot create %1").arg(target));
        } else {
            files.append(source);
        }
    }
    for (const QString& source : files) {
        const QString target = folder.filePath(incoming.relativeFilePath(source));
        QDir().mkpath(QFileInfo(target).path());
        // rename() replaces an older file of that name in one step.
        if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
            return Fail(error, QStringLiteral("cannot move %1 into place").arg(target));
    }
    return true;
}
