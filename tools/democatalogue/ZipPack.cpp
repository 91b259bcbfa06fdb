/*
 * Writes zip archives through minizip, opening, filling and closing each entry before the next.
 * AddFile, AddFolder and AddFileWithCrc all go through Add. Any failed step clears m_ok, and it
 * stays cleared, so Close reports whether the whole archive was written. Close writes the central
 * directory once. The destructor calls it again, and it then only returns the stored result.
 */
#include "ZipPack.h"

#include <QDate>
#include <QFile>
#include <QTime>

#include <minizip/zip.h>
#include <zlib.h>

namespace {

zip_fileinfo EntryInfo(const QDateTime& time)
{
    zip_fileinfo info {};
    const QDate date = time.date();
    const QTime clock = time.time();
    info.tmz_date.tm_year = uInt(date.year());
    info.tmz_date.tm_mon = uInt(date.month() - 1);
    info.tmz_date.tm_mday = uInt(date.day());
    info.tmz_date.tm_hour = uInt(clock.hour());
    info.tmz_date.tm_min = uInt(clock.minute());
    info.tmz_date.tm_sec = uInt(clock.second());
    // A zero dosDate has minizip build the stamp from tmz_date, whose month is zero-based as in
    // struct tm.
    info.dosDate = 0;
    return info;
}

} // namespace

QDateTime ZipPack::FixedTime()
{
    return QDateTime(QDate(2024, 5, 1), QTime(10, 30, 0));
}

ZipPack::ZipPack(const QString& path)
{
    // Removing first replaces an earlier archive rather than adding to it; if the open fails,
    // every add returns false.
    QFile::remove(path);
    m_zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    m_ok = m_zip != nullptr;
}

ZipPack::~ZipPack()
{
    Close();
}

bool ZipPack::AddFile(
    const QByteArray& name, const QByteArray& data, bool deflate, const QDateTime& time)
{
    return Add(name, data, deflate ? Z_DEFLATED : 0, time, false, 0);
}

bool ZipPack::AddFolder(const QByteArray& name, const QDateTime& time)
{
    return Add(name.endsWith('/') ? name : name + '/', QByteArray(), 0, time, false, 0);
}

bool ZipPack::AddFileWithCrc(const QByteArray& name, const QByteArray& data, quint32 crc)
{
    return Add(name, data, 0, FixedTime(), true, crc);
}

bool ZipPack::Add(const QByteArray& name, const QByteArray& data, int method,
    const QDateTime& time, bool raw, quint32 crc)
{
    if (!m_zip)
        return false;
    const zip_fileinfo info = EntryInfo(time);
    // Deflated entries use level 6; stored ones use method 0 and level 0.
    const int level = method == Z_DEFLATED ? 6 : 0;
    bool ok = zipOpenNewFileInZip2(m_zip, name.constData(), &info, nullptr, 0, nullptr, 0,
                  nullptr, method, level, raw ? 1 : 0)
        == ZIP_OK;
    if (ok && !data.isEmpty())
        ok = zipWriteInFileInZip(m_zip, data.constData(), unsigned(data.size())) == ZIP_OK;
    // A raw entry's bytes go in unchanged, and its close records the caller's size and CRC instead
    // of computed ones.
    if (raw)
        ok = zipCloseFileInZipRaw(m_zip, uLong(data.size()), uLong(crc)) == ZIP_OK && ok;
    else
        ok = zipCloseFileInZip(m_zip) == ZIP_OK && ok;
    m_ok = m_ok && ok;
    return ok;
}

bool ZipPack::Close()
{
    if (!m_zip)
        return m_ok;
    m_ok = zipClose(m_zip, nullptr) == ZIP_OK && m_ok;
    m_zip = nullptr;
    return m_ok;
}

quint32 ZipCrc32(const QByteArray& data)
{
    // crc32 with a null buffer gives zlib's starting value, and the data is folded into it.
    return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.constData()),
        uInt(data.size())));
}
