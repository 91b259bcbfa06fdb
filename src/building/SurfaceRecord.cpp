/*
 * Reads and writes record fields byte by byte with explicit little-endian conversion, so the
 * layout does not depend on the QDataStream's byte order setting. Readers return false on a short
 * read, and ReadText also gives a reason. Reject logs that reason and sets the stream status.
 */
#include "building/SurfaceRecord.h"

#include "core/Globals.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <QtDebug>
#include <QtEndian>

#include <cstring>

namespace SurfaceRecord {

bool ReadInt32(QDataStream& in, qint32& value)
{
    char bytes[4];
    if (in.readRawData(bytes, 4) != 4)
        return false;
    value = qFromLittleEndian<qint32>(bytes);
    return true;
}

bool ReadDouble(QDataStream& in, double& value)
{
    char bytes[8];
    if (in.readRawData(bytes, 8) != 8)
        return false;
    const quint64 bits = qFromLittleEndian<quint64>(bytes);
    // The bits are copied, not converted, so NaN and infinities come back as stored.
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool ReadText(QDataStream& in, int maxBytes, QString& text, QString& reason)
{
    qint32 size = 0;
    if (!ReadInt32(in, size)) {
        reason = QStringLiteral("truncated text length");
        return false;
    }
    // The count is checked before allocating, so a corrupt length cannot ask for a huge buffer; a
    // count of zero gives an empty text.
    if (size < 0 || size > maxBytes) {
        reason = QStringLiteral("text length %1").arg(size);
        return false;
    }
    QByteArray bytes(size, Qt::Uninitialized);
    if (size > 0 && in.readRawData(bytes.data(), size) != size) {
        reason = QStringLiteral("truncated text");
        return false;
    }
    QStringDecoder decoder("GB18030");
    // Latin-1 is the fallback when this Qt build has no GB18030 codec; Encode falls back the same
    // way.
    text = decoder.isValid() ? decoder.decode(bytes) : QString::fromLatin1(bytes);
    return true;
}

bool IsContainedPath(const QString& path)
{
    if (path.contains(QChar(0)))
        return false;
    QString unified = path;
    unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Example: "a\..\b" becomes "a/../b" and is refused, while "a..b" is a single segment and
    // passes.
    return !unified.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

void Reject(QDataStream& in, const char* kind, QDataStream::Status status, const QString& reason)
{
    qWarning().noquote() << kind << "record rejected:" << reason;
    in.setStatus(status);
}

void WriteInt32(QDataStream& out, qint32 value)
{
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    out.writeRawData(bytes, 4);
}

void WriteDouble(QDataStream& out, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    qToLittleEndian<quint64>(bits, bytes);
    out.writeRawData(bytes, 8);
}

QByteArray Encode(const QString& text)
{
    QStringEncoder encoder("GB18030");
    return encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toLatin1();
}

bool WriteText(QDataStream& out, const QByteArray& bytes, int maxBytes)
{
    // The text is refused before anything is written, so no stray count lands in the stream.
    if (bytes.size() > maxBytes)
        return false;
    WriteInt32(out, static_cast<qint32>(bytes.size()));
    if (!bytes.isEmpty())
        out.writeRawData(bytes.constData(), static_cast<int>(bytes.size()));
    return true;
}

QString CutBaseFolder(const QString& path)
{
    // An empty base folder leaves every path unchanged.
    if (!g_szCurrentPath.isEmpty() && path.startsWith(g_szCurrentPath))
        return path.mid(g_szCurrentPath.size());
    return path;
}

} // namespace SurfaceRecord
