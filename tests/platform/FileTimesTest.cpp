/*
 * Checks that FileTimes turns DOS packed date-time stamps into local QDateTime values, rejecting
 * impossible fields. It also checks that a file's modification time can be set from such a stamp
 * while its contents stay the same.
 */
#include "platform/FileTimes.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Packs the DOS layout: the date (years since 1980, month, day) goes in the high 16 bits, and
// hour, minute and halved seconds go in the low 16. For example, 58 seconds is stored as 29 and
// reads back as 58, while an odd second would lose one.
quint32 Dos(int year, int month, int day, int hour, int minute, int second)
{
    const quint32 date = quint32(((year - 1980) << 9) | (month << 5) | day);
    const quint32 time = quint32((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
}

} // namespace

TEST(FileTimesTest, DosStampsReadAsLocalDates)
{
    struct Case
    {
        const char* name;
        quint32 stamp;
        QDateTime expected;
    };
    // Month 13 and hour 25 still fit their bit fields, so such a stamp can be built but must read
    // as an invalid QDateTime. An all-zero stamp has month and day 0.
    const Case cases[] = {
        { "afternoon", Dos(2024, 5, 1, 14, 30, 58),
            QDateTime(QDate(2024, 5, 1), QTime(14, 30, 58), Qt::LocalTime) },
        { "first day of the epoch", Dos(1980, 1, 1, 0, 0, 0),
            QDateTime(QDate(1980, 1, 1), QTime(0, 0), Qt::LocalTime) },
        { "month 13", Dos(2024, 13, 1, 0, 0, 0), QDateTime() },
        { "31 February", Dos(2023, 2, 31, 0, 0, 0), QDateTime() },
        { "hour 25", Dos(2024, 1, 1, 25, 0, 0), QDateTime() },
        { "all zero", 0, QDateTime() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileTimes::FromDosDateTime(c.stamp), c.expected);
    }
}

TEST(FileTimesTest, StampsTheModificationTimeAndKeepsTheContents)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wood.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("pixels");
    file.close();

    ASSERT_TRUE(FileTimes::SetModifiedFromDos(path, Dos(2019, 7, 14, 9, 5, 30)));
    EXPECT_EQ(QFileInfo(path).lastModified(),
        QDateTime(QDate(2019, 7, 14), QTime(9, 5, 30), Qt::LocalTime));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "pixels");

    EXPECT_FALSE(FileTimes::SetModifiedFromDos(dir.filePath(QStringLiteral("missing")), Dos(2019, 7, 14, 9, 5, 30)));
    // A zero stamp is not a valid date, so the call fails.
    EXPECT_FALSE(FileTimes::SetModifiedFromDos(path, 0));
}
