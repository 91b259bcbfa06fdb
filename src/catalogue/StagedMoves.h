#pragma once

#include <QString>
#include <QStringList>

// How a zip package is put over a folder of our own (an item folder, the house-template folder):
// it is unpacked beside the folder's files first, into a hidden staging folder inside it
// (StagingFolderPattern), and only when every entry came out whole are the staged files moved
// over the folder's own, one by one.
//
// The moves are not one step: a process ended among them leaves some files new and some old or
// missing. So the folder's mark (kUnpackMarkName) names the files an unpack is moving before its
// first move (BeginStagedMoves) and lets them go only after its last (EndStagedMoves). A file the
// mark names is never used as it is, and the next unpack may take its name again. A mark left by
// an older build names no file; it still says that some unpack into the folder never ended.
//
// No package brings the mark: the unpacks pass over an entry of that name. The functions run on
// the unpacking thread; two unpacks into one folder at the same time are not supported.

// The mark of unpacks whose moves began and did not end, in the folder they move into.
inline constexpr char kUnpackMarkName[] = ".unpacking";

// A QTemporaryDir pattern for a staging folder inside the folder.
QString StagingFolderPattern(const QString& folder);

// Before the first move: the files (relative to the folder) join those the mark names. False with
// the reason when the mark cannot be written; nothing may be moved then.
bool BeginStagedMoves(const QString& folder, const QStringList& files, QString* error);

// Moves a staged file to target, making target's folder first; a file of that name is replaced in
// one step. False with the reason otherwise.
bool MoveStagedFile(const QString& source, const QString& target, QString* error);

// After the last move: the files leave the mark, which goes when it names no other file.
bool EndStagedMoves(const QString& folder, const QStringList& files, QString* error);

// True when an unpack into the folder began moving files and never ended (the process ended, or a
// move failed).
bool HasUnfinishedMoves(const QString& folder);

// The files (relative to the folder) that unfinished unpacks were moving; empty without a mark.
QStringList FilesOfUnfinishedMoves(const QString& folder);

// Removes the staging folders that unpacks left in the folder or in its subfolders (item folders)
// when the process ended inside them; called at start-up. The number removed.
int RemoveStaleStagingFolders(const QString& folder);
