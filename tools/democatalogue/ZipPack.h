#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Writes zip archives over minizip: the demo catalogue's packages and the archives tests build
// (well-formed ones, and ones with entries the unpacking must refuse). Entry names are taken as
// bytes, exactly as given.
class ZipPack
{
public:
    // The stamp of every entry unless another is given: packages come out byte for byte the same
    // on every run.
    static QDateTime FixedTime();

    // Creates (or replaces) the archive.
    explicit ZipPack(const QString& path);
    ~ZipPack();
    ZipPack(const ZipPack&) = delete;
    ZipPack& operator=(const ZipPack&) = delete;

    bool IsOpen() const { return m_zip != nullptr; }

    bool AddFile(const QByteArray& name, const QByteArray& data, bool deflate = true,
        const QDateTime& time = FixedTime());
    // A folder entry (the name ends with '/').
    bool AddFolder(const QByteArray& name, const QDateTime& time = FixedTime());
    // A stored entry whose recorded CRC-32 is the given one instead of its data's.
    bool AddFileWithCrc(const QByteArray& name, const QByteArray& data, quint32 crc);

    // Writes the central directory. False when any step failed.
    bool Close();

private:
    bool Add(const QByteArray& name, const QByteArray& data, int method, const QDateTime& time,
        bool raw, quint32 crc);

    void* m_zip = nullptr;
    bool m_ok = true;
};

// The CRC-32 of the bytes, as zip stores it.
quint32 ZipCrc32(const QByteArray& data);
