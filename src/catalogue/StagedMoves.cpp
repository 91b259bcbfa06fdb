/*
 * Keeps a folder's unpack mark, a text file listing the relative paths being moved into the
 * folder, and moves staged files over the folder's own. An unpacker calls BeginStagedMoves before
 * its first MoveStagedFile and EndStagedMoves after its last, so a mark still present later means
 * some moves never finished. RemoveStaleStagingFolders clears staging folders left by ended
 * processes.
 */
#include "catalogue/StagedMoves.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {

const QString kStagingPrefix = QStringLiteral(".incoming-");

bool Fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

QString MarkPath(const QString& folder)
{
    return QDir(folder).filePath(QLatin1String(kUnpackMarkName));
}

// The mark names each file on a line of its own.
bool WriteMark(const QString& folder, const QStringList& files, QString* error)
{
    QByteArray text;
    for (const QString& file : files)
        text += file.toUtf8() + '\n';
    // QSaveFile replaces the mark whole on commit, so a process ending while it is written leaves
    // the old list or the new one, never a partial one.
    QSaveFile mark(MarkPath(folder));
    if (!mark.open(QIODevice::WriteOnly) || mark.write(text) != text.size() || !mark.commit())
        return Fail(error, QStringLiteral("cannot write %1").arg(MarkPath(folder)));
    return true;
}

} // namespace

QString StagingFolderPattern(const QString& folder)
{
    return QDir(folder).filePath(kStagingPrefix + QStringLiteral("XXXXXX"));
}

bool HasUnfinishedMoves(const QString& folder)
{
    return QFileInfo::exists(MarkPath(folder));
}

QStringList FilesOfUnfinishedMoves(const QString& folder)
{
    QFile mark(MarkPath(folder));
    if (!mark.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const QByteArray& line : mark.readAll().split('\n')) {
        // Empty lines are skipped, so a mark naming no file gives an empty list while
        // HasUnfinishedMoves still reports it.
        if (!line.isEmpty())
            files.append(QString::fromUtf8(line));
    }
    return files;
}

bool BeginStagedMoves(const QString& folder, const QStringList& files, QString* error)
{
    // Names already listed are kept: with a.obj in the mark and files a.obj and b.png, the mark
    // becomes a.obj, b.png, so an earlier unfinished unpack's files stay marked.
    QStringList named = FilesOfUnfinishedMoves(folder);
    for (const QString& file : files) {
        if (!named.contains(file))
            named.append(file);
    }
    return WriteMark(folder, named, error);
}

bool MoveStagedFile(const QString& source, const QString& target, QString* error)
{
    QDir().mkpath(QFileInfo(target).path());
    // rename() replaces an older file of that name in one step.
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData())
        != 0)
        return Fail(error, QStringLiteral("cannot move %1 into place").arg(target));
    return true;
}

bool EndStagedMoves(const QString& folder, const QStringList& files, QString* error)
{
    QStringList named = FilesOfUnfinishedMoves(folder);
    for (const QString& file : files)
        named.removeAll(file);
    // Other unpacks' names remain: with a and b marked and files {a}, the mark is rewritten to
    // name only b.
    if (!named.isEmpty())
        return WriteMark(folder, named, error);
    if (HasUnfinishedMoves(folder) && !QFile::remove(MarkPath(folder)))
        return Fail(error, QStringLiteral("cannot remove %1").arg(MarkPath(folder)));
    return true;
}

int RemoveStaleStagingFolders(const QString& folder)
{
    int removed = 0;
    const QStringList pattern { kStagingPrefix + u'*' };
    auto sweep = [&](const QDir& dir) {
        for (const QFileInfo& staging :
            dir.entryInfoList(pattern, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (staging.isSymLink())
                continue;
            if (QDir(staging.filePath()).removeRecursively()) {
                qInfo().noquote() << "removed" << staging.filePath()
                                  << "left by an unpack that never ended";
                ++removed;
            } else {
                qWarning().noquote() << "cannot remove" << staging.filePath();
            }
        }
    };
    const QDir root(folder);
    sweep(root);
    // Only the folder itself and its direct subfolders are swept, not deeper levels.
    for (const QFileInfo& child : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!child.isSymLink())
            sweep(QDir(child.filePath()));
    }
    return removed;
}
