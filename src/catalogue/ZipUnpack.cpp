/*
 * Extracts the entries of an open minizip archive into a caller-given folder, one entry at a time
 * through extractCurrentZipEntry. extractZipHere first sums the declared sizes of the entries from
 * the current one on and refuses the whole package above kMaxZipTotalBytes. It then walks the
 * entries, stopping at the first failure. extractNamedZipEntry locates one entry before extracting
 * it, findZipEntryBySuffix scans the directory and restores the current entry, and listZipEntries
 * prints from the first entry. Each file goes through a QSaveFile, so a failed or oversized entry
 * leaves no target file.
 */
#include "catalogue/ZipUnpack.h"

#include "platform/FileTimes.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <minizip/unzip.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kCopyBufferSize = 8192;
constexpr int kNameBufferSize = 256;

unzFile Archive(ZipArchive archive)
{
    return static_cast<unzFile>(archive);
}

// The entry's last part: the text after its last separator (empty for a folder entry).
QByteArray LastPart(const QByteArray& name)
{
    // lastIndexOf gives -1 when a separator is absent, so mid(0) returns the whole name; "models/"
    // gives "" and "models\\a.obj" gives "a.obj".
    const qsizetype slash = std::max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
    return name.mid(slash + 1);
}

QString TargetPath(const QString& destination, const QByteArray& relative)
{
    QByteArray normalised = relative;
    // Backslash separators become '/' so QDir treats them as folders; decodeName applies the local
    // file-name encoding.
    normalised.replace('\\', '/');
    return QDir(destination).filePath(QFile::decodeName(normalised));
}

// The unpacked size of the current entry and every one after it, as their headers say (each
// entry is held to its own size while it is extracted). The current entry stays current.
bool DeclaredSizeFromHere(unzFile zip, quint64& total)
{
    // The position is saved so the walk can return to the entry that extraction will start from.
    unz64_file_pos start {};
    if (unzGetFilePos64(zip, &start) != UNZ_OK)
        return false;
    total = 0;
    int error = UNZ_OK;
    do {
        unz_file_info64 info {};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        // Each term is capped at 2^62 so a single absurd header size cannot wrap the sum on its
        // own.
        total += std::min<quint64>(info.uncompressed_size, quint64(1) << 62);
        error = unzGoToNextFile(zip);
    } while (error == UNZ_OK);
    // The loop must end at END_OF_LIST; any other code means the directory could not be read to
    // its end. The saved position must also be restored.
    return error == UNZ_END_OF_LIST_OF_FILE && unzGoToFilePos64(zip, &start) == UNZ_OK;
}

} // namespace

bool IsSafeZipEntryName(const QByteArray& name)
{
    if (name.isEmpty() || name.startsWith('/') || name.startsWith('\\'))
        return false;
    // A drive letter ("C:") or any other colon: not a plain relative path.
    if (name.contains(':'))
        return false;
    // Examples: "a/b.obj" passes; "/x", "\\x", "C:x", "../x" and "a\\..\\b" fail. "a..b" passes
    // because only a whole ".." part counts.
    QByteArray normalised = name;
    normalised.replace('\\', '/');
    for (const QByteArray& part : normalised.split('/')) {
        if (part == "..")
            return false;
    }
    return true;
}

int makeDirectory(const QString& path)
{
    // QDir::mkdir fails both when the parent is missing and when the folder already exists, so -1
    // covers both cases.
    return QDir().mkdir(path) ? 0 : -1;
}

int makeDirectoryPath(const QString& path)
{
    if (path.isEmpty())
        return 0;
    if (QDir().mkpath(path))
        return 1;
    std::printf("couldn't create directory %s\n", QFile::encodeName(path).constData());
    return 0;
}

void setZipEntryFileTime(const QString& path, quint32 dosDateTime)
{
    FileTimes::SetModifiedFromDos(path, dosDateTime);
}

int extractCurrentZipEntry(
    ZipArchive archive, const QString& destination, bool withFolders, bool, const char* password)
{
    unzFile zip = Archive(archive);
    char nameBuffer[kNameBufferSize] = {};
    unz_file_info64 info {};
    // Passing the size minus one leaves the zeroed buffer's last byte as a terminator, so the name
    // read is always terminated.
    int result = unzGetCurrentFileInfo64(
        zip, &info, nameBuffer, sizeof nameBuffer - 1, nullptr, 0, nullptr, 0);
    if (result != UNZ_OK) {
        std::printf("error %d with zipfile in unzGetCurrentFileInfo\n", result);
        return result;
    }
    const QByteArray name(nameBuffer);
    // The name is checked before anything is created, so a refused entry leaves no folder or file.
    if (!IsSafeZipEntryName(name)) {
        std::printf("refusing %s: it would land outside %s\n", name.constData(),
            QFile::encodeName(destination).constData());
        return ZipResult::RefusedName;
    }
    const QByteArray lastPart = LastPart(name);
    // An entry ending in a separator is a folder. Without withFolders it is skipped, since files
    // then land flat in the destination.
    if (lastPart.isEmpty()) {
        if (withFolders) {
            std::printf("creating directory: %s\n", name.constData());
            makeDirectoryPath(TargetPath(destination, name));
        }
        return ZipResult::Ok;
    }
    // The declared size is checked before opening, so an entry claiming more than 1 GiB is refused
    // without being read; the read loop checks the actual bytes as well.
    if (info.uncompressed_size > quint64(kMaxZipEntryBytes)) {
        std::printf("error: %s is too large to unpack\n", name.constData());
        return ZipResult::TooLarge;
    }

    std::vector<char> buffer(kCopyBufferSize);
    // Without folders only the last part is used: "textures/wood.png" becomes
    // destination/wood.png.
    const QString target = TargetPath(destination, withFolders ? name : lastPart);
    result = unzOpenCurrentFilePassword(zip, password);
    if (result != UNZ_OK) {
        std::printf("error %d with zipfile in unzOpenCurrentFilePassword\n", result);
        return result;
    }

    // Written beside the target under a temporary name; the target appears only when whole.
    QSaveFile out(target);
    // With the fallback off, QSaveFile never writes straight into the target when it cannot make
    // its temporary file; the open fails instead.
    out.setDirectWriteFallback(false);
    bool opened = out.open(QIODevice::WriteOnly);
    const qsizetype slash = target.lastIndexOf(u'/');
    // A failed open is retried once after creating the parent folders, as an entry may come before
    // its folder entry or have none.
    if (!opened && withFolders && slash > 0) {
        makeDirectoryPath(target.left(slash));
        opened = out.open(QIODevice::WriteOnly);
    }
    if (!opened) {
        std::printf("error opening %s\n", QFile::encodeName(target).constData());
        result = ZipResult::WriteFailed;
    } else {
        std::printf(" extracting: %s\n", QFile::encodeName(target).constData());
        qint64 total = 0;
        for (;;) {
            const int read = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()));
            if (read < 0) {
                std::printf("error %d with zipfile in unzReadCurrentFile\n", read);
                result = read;
                break;
            }
            if (read == 0)
                break;
            total += read;
            // The running total is held to both the 1 GiB limit and the header's size, so data
            // longer than its entry declares stops before the excess block is written.
            if (total > kMaxZipEntryBytes || quint64(total) > info.uncompressed_size) {
                std::printf("error: %s is larger than its entry says\n", name.constData());
                result = ZipResult::TooLarge;
                break;
            }
            if (out.write(buffer.data(), read) != read) {
                std::printf("error in writing extracted file\n");
                result = ZipResult::WriteFailed;
                break;
            }
        }
    }

    // Closing the entry checks its CRC-32 once it has been read to the end.
    const int closed = unzCloseCurrentFile(zip);
    if (result == ZipResult::Ok && closed != UNZ_OK) {
        std::printf("error %d with zipfile in unzCloseCurrentFile\n", closed);
        result = closed;
    }
    if (!opened)
        return result;
    if (result != ZipResult::Ok) {
        out.cancelWriting(); // the temporary file goes with the object
        return result;
    }
    // commit renames the temporary file over the target, replacing any file of that name.
    if (!out.commit()) {
        std::printf("error in writing extracted file\n");
        return ZipResult::WriteFailed;
    }
    // The date is set after commit because, before it, the target path does not yet hold the new
    // file.
    setZipEntryFileTime(target, quint32(info.dosDate));
    return ZipResult::Ok;
}

int extractZipHere(ZipArchive archive, const QString& destination, bool withFolders,
    bool overwrite, const char* password)
{
    unzFile zip = Archive(archive);
    unz_global_info64 global {};
    int error = zip ? unzGetGlobalInfo64(zip, &global) : UNZ_PARAMERROR;
    if (error != UNZ_OK) {
        std::printf("error %d with zipfile in unzGetGlobalInfo \n", error);
        return error;
    }
    quint64 total = 0;
    // An empty archive skips the sum and extracts nothing.
    if (global.number_entry > 0 && !DeclaredSizeFromHere(zip, total)) {
        std::printf("error: cannot read the zipfile's list of entries\n");
        return UNZ_BADZIPFILE;
    }
    // Example: entries of 100 MiB and 200 MiB sum to 300 MiB, which is over the 256 MiB limit, so
    // TooLarge is returned before any file is written.
    if (total > quint64(kMaxZipTotalBytes)) {
        std::printf("error: the zipfile would unpack to %llu bytes, more than the %lld allowed\n",
            static_cast<unsigned long long>(total), static_cast<long long>(kMaxZipTotalBytes));
        return ZipResult::TooLarge;
    }
    for (quint64 i = 0; i < global.number_entry; ++i) {
        const int result = extractCurrentZipEntry(archive, destination, withFolders, overwrite, password);
        if (result != ZipResult::Ok)
            return result;
        // unzGoToNextFile is not called after the last entry, where it would return END_OF_LIST
        // and be read as a failure.
        if (i + 1 < global.number_entry) {
            error = unzGoToNextFile(zip);
            if (error != UNZ_OK) {
                std::printf("error %d with zipfile in unzGoToNextFile\n", error);
                return error;
            }
        }
    }
    return ZipResult::Ok;
}

int extractNamedZipEntry(ZipArchive archive, const QString& destination, const QByteArray& name,
    bool withFolders, bool overwrite, const char* password)
{
    if (unzLocateFile(Archive(archive), name.constData(), 1) != UNZ_OK) {
        std::printf("file %s not found in the zipfile\n", name.constData());
        return 2;
    }
    // Any non-zero extraction code, including a refused name or size, is folded into 1.
    return extractCurrentZipEntry(archive, destination, withFolders, overwrite, password) == 0 ? 0 : 1;
}

QByteArray findZipEntryBySuffix(ZipArchive archive, const QByteArray& suffix)
{
    unzFile zip = Archive(archive);
    unz_global_info64 global {};
    const int error = zip ? unzGetGlobalInfo64(zip, &global) : UNZ_PARAMERROR;
    if (error != UNZ_OK) {
        std::printf("error %d with zipfile in unzGetGlobalInfo \n", error);
        return QByteArray();
    }
    unz64_file_pos start {};
    // The current position is saved and restored at the end, whether or not a match was found, so
    // a following extractCurrentZipEntry is unaffected.
    const bool haveStart = unzGetFilePos64(zip, &start) == UNZ_OK;
    QByteArray found;
    if (unzGoToFirstFile(zip) == UNZ_OK) {
        for (quint64 i = 0; i < global.number_entry; ++i) {
            char nameBuffer[kNameBufferSize] = {};
            const int result = unzGetCurrentFileInfo64(
                zip, nullptr, nameBuffer, sizeof nameBuffer - 1, nullptr, 0, nullptr, 0);
            if (result != UNZ_OK) {
                std::printf("error %d with zipfile in unzGetCurrentFileInfo\n", result);
                break;
            }
            const QByteArray name(nameBuffer);
            if (name.endsWith(suffix)) {
                found = name;
                break;
            }
            if (unzGoToNextFile(zip) != UNZ_OK)
                break;
        }
    }
    if (haveStart)
        unzGoToFilePos64(zip, &start);
    return found;
}

void listZipEntries(ZipArchive archive)
{
    unzFile zip = Archive(archive);
    unz_global_info64 global {};
    const int error = zip ? unzGetGlobalInfo64(zip, &global) : UNZ_PARAMERROR;
    if (error != UNZ_OK) {
        std::printf("error %d with zipfile in unzGetGlobalInfo \n", error);
        return;
    }
    std::printf("  Length  Method     Size Ratio   Date    Time   CRC-32     Name\n");
    std::printf("  ------  ------     ---- -----   ----    ----   ------     ----\n");
    if (unzGoToFirstFile(zip) != UNZ_OK)
        return;
    for (quint64 i = 0; i < global.number_entry; ++i) {
        char nameBuffer[kNameBufferSize] = {};
        unz_file_info64 info {};
        if (unzGetCurrentFileInfo64(zip, &info, nameBuffer, sizeof nameBuffer - 1, nullptr, 0,
                nullptr, 0)
            != UNZ_OK)
            return;
        const char* method = "Unkn. ";
        if (info.compression_method == 0) {
            method = "Stored";
        } else if (info.compression_method == 8) {
            // Bits 1 and 2 of the flag hold the deflate option: 1 prints Defl:X, 2 or 3 prints
            // Defl:F, and 0 prints Defl:N.
            const int level = int((info.flag & 0x6) / 2);
            method = level == 1 ? "Defl:X" : (level == 2 || level == 3) ? "Defl:F" : "Defl:N";
        } else if (info.compression_method == 12) {
            method = "BZip2 ";
        }
        // The ratio is the compressed size as a truncated percentage of the unpacked size: 250 of
        // 1,000 bytes prints 25%, and an empty entry prints 0.
        const unsigned ratio = info.uncompressed_size > 0
            ? unsigned(info.compressed_size * 100 / info.uncompressed_size)
            : 0;
        // Bit 0 of the flag marks an encrypted entry, shown as '*' after the method.
        const bool encrypted = (info.flag & 1) != 0;
        // tm_mon counts from 0, hence the +1; the year prints as its last two digits.
        std::printf("%8llu  %6s%c%8llu %3u%%  %2.2u-%2.2u-%2.2u  %2.2u:%2.2u  %8.8lx   %s\n",
            static_cast<unsigned long long>(info.uncompressed_size), method, encrypted ? '*' : ' ',
            static_cast<unsigned long long>(info.compressed_size), ratio,
            unsigned(info.tmu_date.tm_mon) + 1, unsigned(info.tmu_date.tm_mday),
            unsigned(info.tmu_date.tm_year) % 100, unsigned(info.tmu_date.tm_hour),
            unsigned(info.tmu_date.tm_min), static_cast<unsigned long>(info.crc), nameBuffer);
        if (i + 1 < global.number_entry && unzGoToNextFile(zip) != UNZ_OK)
            return;
    }
}
