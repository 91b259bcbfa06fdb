#pragma once

#include "catalogue/StagedMoves.h"

#include <QString>

// Unpacks an item's zip package into its item folder in two steps (StagedMoves): every entry is
// extracted (kept inside the folder and CRC-checked, see ZipUnpack) into a hidden staging folder
// first, and only when all of them were, the files are moved over the folder's own, replacing
// files of the same name. A package that fails half-way leaves the item folder as it was.
//
// With a model name ("7.3DS"), the package's files are gathered first, as the items' main files
// are looked for: the first 3DS model met (in name order, folders first-to-last as met) takes
// that name, every other file moves to the top, and emptied folders go.
//
// The moves are not one step: a process ended among them would leave an item with some of its
// files. So the item's file list (kItemFilesName: every file the unpack put there, with its size)
// is removed before the first move and written only after the last; IsItemWhole trusts an item
// only by that list. An item without a list may also be one unpacked before there were lists, so
// the folder's unpack mark (kUnpackMarkName) is set before the first move and cleared only after
// the list is written: an item whose folder is marked is never used as it is
// (IsItemUnpackUnfinished). Neither file is ever taken from a package, nor named in the list.
//
// False with the reason when the package cannot be opened, an entry fails, the package would
// unpack to more than kMaxZipTotalBytes, or a file cannot be moved into place. userReason gets
// the reasons a user can act on in the user's words (the package too large), else stays empty.
bool UnpackItemPackage(const QString& packagePath, const QString& itemFolder,
    QString* error = nullptr, const QString& gatherModelAs = QString(),
    QString* userReason = nullptr);

// The file list of an unpacked item, in its folder: lines "<size> <path relative to the folder>".
inline constexpr char kItemFilesName[] = ".unpacked";

// True when the main file is there, no unpack is unfinished and every file of the item's list is
// there at its size.
bool IsItemWhole(const QString& itemFolder, const QString& mainFile);

// True when an unpack into the folder began moving files and never ended (the process ended, or a
// move failed): what the folder holds is a mix of two versions, or part of one.
bool IsItemUnpackUnfinished(const QString& itemFolder);

// The item folder under the model root that holds the file, or empty when the file lies in none.
QString ItemFolderOf(const QString& file, const QString& modelRoot);
