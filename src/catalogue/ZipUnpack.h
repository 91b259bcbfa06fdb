#pragma once

#include <QByteArray>
#include <QString>

// Unpacks zip packages (item packages, house templates) that the caller has opened with minizip
// (unzOpen64), into a destination folder given by the caller; the process's working folder is
// never changed. Messages go to standard output in the zip library's own wording.
//
// Every entry must stay inside the destination: a name with a ".." part, a leading separator or a
// drive letter is refused. Each file is written under a temporary name and renamed only after its
// CRC-32 matched, then stamped with the entry's date (through platform/FileTimes).

// minizip's archive handle.
using ZipArchive = void*;

namespace ZipResult {
constexpr int Ok = 0;
constexpr int WriteFailed = -1; // the target could not be created or written
constexpr int NoMemory = -104;
constexpr int CrcMismatch = -105; // minizip's own code for it
constexpr int RefusedName = -110; // the entry would land outside the destination
constexpr int TooLarge = -111; // the entry, or the entries together, larger than allowed
} // namespace ZipResult

// An unpacked file may not be larger than this (a package is a model and its pictures).
constexpr qint64 kMaxZipEntryBytes = qint64(1) << 30;
// Nor may all the files of one package together: a package of a few megabytes could otherwise
// fill the disk.
constexpr qint64 kMaxZipTotalBytes = qint64(256) << 20;

// True for an entry name that stays inside any destination folder.
bool IsSafeZipEntryName(const QByteArray& name);

// Extracts the current entry and every one after it (right after opening: all of them). Stops at
// the first entry that fails and returns its code; 0 when all were extracted. Nothing is extracted
// (TooLarge) when the entries would unpack to more than kMaxZipTotalBytes together.
int extractZipHere(ZipArchive archive, const QString& destination, bool withFolders = true,
    bool overwrite = false, const char* password = nullptr);

// Extracts the current entry into the destination. An existing file of that name is replaced
// (whatever overwrite says, as the callers have always had it); a folder entry creates its folder.
int extractCurrentZipEntry(ZipArchive archive, const QString& destination, bool withFolders = true,
    bool overwrite = false, const char* password = nullptr);

// Locates the entry of that name (case as the platform's file names) and extracts it: 0 done,
// 1 extraction failed, 2 no such entry.
int extractNamedZipEntry(ZipArchive archive, const QString& destination, const QByteArray& name,
    bool withFolders = true, bool overwrite = false, const char* password = nullptr);

// The first entry, in archive order, whose name ends with the suffix (bytes, case sensitive);
// empty when none does. The archive's current entry is left as it was.
QByteArray findZipEntryBySuffix(ZipArchive archive, const QByteArray& suffix);

// Creates a folder path part by part: 1 on success, 0 for an empty path or a part that cannot be
// created.
int makeDirectoryPath(const QString& path);
// Creates one folder: 0 on success, -1 on failure.
int makeDirectory(const QString& path);

// Stamps the file with the entry's DOS date (high 16 bits) and time (low 16 bits), local time.
void setZipEntryFileTime(const QString& path, quint32 dosDateTime);

// Prints a table of the entries: sizes, method, ratio, date, CRC-32 and name.
void listZipEntries(ZipArchive archive);
