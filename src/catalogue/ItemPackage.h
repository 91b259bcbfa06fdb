#pragma once

#include <QString>

// Unpacks an item's zip package into its item folder in two steps: every entry is extracted
// (kept inside the folder and CRC-checked, see ZipUnpack) into a hidden staging folder first, and
// only when all of them were, the files are moved over the folder's own, replacing files of the
// same name. A package that fails half-way leaves the item folder as it was.
//
// With a model name ("7.3DS"), the package's files are gathered first, as the items' main files
// are looked for: the first 3DS model met (in name order, folders first-to-last as met) takes
// that name, every other file moves to the top, and emptied folders go.
//
// The moves are not one step: a process ended among them would leave an item with some of its
// files. So the item's file list (kItemFilesName: every file the unpack put there, with its size)
// is removed before the first move and written only after the last; IsItemWhole trusts an item
// only by that list.
//
// False with the reason when the package cannot be opened, an entry fails, the package would
// unpack to more than kMaxZipTotalBytes, or a file cannot be moved into place.
bool UnpackItemPackage(const QString& packagePath, const QString& itemFolder, QString* error = nullptr,
    const QString& gatherModelAs = QString());

// The file list of an unpacked item, in its folder: lines "<size> <path relative to the folder>".
inline constexpr char kItemFilesName[] = ".unpacked";

// True when the main file is there and every file of the item's list is, at its size.
bool IsItemWhole(const QString& itemFolder, const QString& mainFile);

// Removes the staging folders (".incoming-*") that an unpack left in the folder or in its
// subfolders (item folders) when the process ended inside it; called at start-up. The number
// removed.
int RemoveStaleStagingFolders(const QString& folder);
