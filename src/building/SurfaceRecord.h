#pragma once

// Pieces of the binary project records of walls, rooms and the ground: little-endian int32 and
// double values and 8-bit texts (GB18030) preceded by their byte count.

#include <QByteArray>
#include <QDataStream>
#include <QString>

namespace SurfaceRecord {

// False on a short read (the stream is then past its end).
bool ReadInt32(QDataStream& in, qint32& value);
// A little-endian IEEE double; false on a short read (any value, NaN included, is returned).
bool ReadDouble(QDataStream& in, double& value);
// An int32 byte count from 0 to maxBytes and that many bytes, decoded as GB18030. False with the
// reason on a bad count or a short read.
bool ReadText(QDataStream& in, int maxBytes, QString& text, QString& reason);
// A stored relative path must name a file inside the base folder: no NUL and no ".." segment.
bool IsContainedPath(const QString& path);
// Reports a malformed record of the kind on the console and marks the stream.
void Reject(QDataStream& in, const char* kind, QDataStream::Status status, const QString& reason);

void WriteInt32(QDataStream& out, qint32 value);
void WriteDouble(QDataStream& out, double value);
// The text as GB18030 bytes.
QByteArray Encode(const QString& text);
// An int32 byte count and the bytes; false (nothing written) above maxBytes.
bool WriteText(QDataStream& out, const QByteArray& bytes, int maxBytes);
// The path with the base folder cut off its front when it is there.
QString CutBaseFolder(const QString& path);

} // namespace SurfaceRecord
