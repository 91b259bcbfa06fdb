#pragma once

#include <QDateTime>
#include <QString>

// File dates as zip archives store them: a DOS date in the high 16 bits (year - 1980, month,
// day) and a DOS time in the low 16 bits (hour, minute, seconds / 2), in local time.
namespace FileTimes {

// The local date and time of a DOS stamp; invalid for a stamp naming no real date.
QDateTime FromDosDateTime(quint32 dosDateTime);

// Stamps an existing file's modification time with the DOS date and time (local); its access
// time stays as it was. False when the stamp is invalid or the file cannot be changed.
bool SetModifiedFromDos(const QString& path, quint32 dosDateTime);

} // namespace FileTimes
