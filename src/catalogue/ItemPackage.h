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
// False with the reason when the package cannot be opened, an entry fails or a file cannot be
// moved into place.
bool UnpackItemPackage(const QString& packagePath, const QString& itemFolder, QString* error = nullptr,
    const QString& gatherModelAs = QString());
