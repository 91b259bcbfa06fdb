/*
 * Decodes DOS date-time stamps into local QDateTime values and writes them as a file's
 * modification time. It gives false, stamping nothing, when the date is impossible or the file is
 * missing or cannot be opened.
 */
#include "platform/FileTimes.h"

#include <QFile>
#include <QTime>

namespace FileTimes {

QDateTime FromDosDateTime(quint32 dosDateTime)
{
    const quint32 date = dosDateTime >> 16;
    const quint32 time = dosDateTime & 0xffffu;
    const QDate day(int(1980 + ((date >> 9) & 0x7f)), int((date >> 5) & 0x0f), int(date & 0x1f));
    // Seconds are stored halved: a field of 29 gives 58 seconds, while 30 gives 60, which QTime
    // rejects.
    const QTime clock(int((time >> 11) & 0x1f), int((time >> 5) & 0x3f), int(2 * (time & 0x1f)));
    if (!day.isValid() || !clock.isValid())
        return QDateTime();
    return QDateTime(day, clock, Qt::LocalTime);
}

bool SetModifiedFromDos(const QString& path, quint32 dosDateTime)
{
    const QDateTime stamp = FromDosDateTime(dosDateTime);
    if (!stamp.isValid())
        return false;
    QFile file(path);
    // Opened for appending so the contents stay as they are; never created here.
    if (!file.exists() || !file.open(QIODevice::ReadWrite | QIODevice::Append))
        return false;
    return file.setFileTime(stamp, QFileDevice::FileModificationTime);
}

} // namespace FileTimes
