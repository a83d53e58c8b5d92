// Dates are calendar values: a day reads, writes and shows as itself in every time zone. ctest
// runs these again under zones whose clocks skip a midnight (São Paulo on 2018-11-04, Tehran on
// 2021-03-22, Havana on 2019-03-10), where a date built in local time has no midnight at all.
#include "DateText.h"
#include "ExcelSerial.h"
#include "Workbook.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Workbook::Cell;
using Workbook::Row;

// One moment to test: its date and time of day, its Excel serial, and the ISO text the Python dump
// is expected to print for it.
struct Day
{
    QDate date;
    QTime time;
    double serial;
    const char* iso;
};

// Each date is a midnight that one of the zones above skips. A serial counts whole days, and 1/48
// of a day is 30 minutes, so 43408 + 1.0 / 48 is 00:30 on the same day as 43408.
const Day kDays[] = {
    {QDate(2018, 11, 4), QTime(0, 0), 43408, "2018-11-04T00:00:00"},
    {QDate(2021, 3, 22), QTime(0, 0), 44277, "2021-03-22T00:00:00"},
    {QDate(2019, 3, 10), QTime(0, 0), 43534, "2019-03-10T00:00:00"},
    {QDate(2018, 11, 4), QTime(0, 30), 43408 + 1.0 / 48, "2018-11-04T00:30:00"},
};

QString Describe(const Day& day)
{
    return day.date.toString(Qt::ISODate) + u' ' + day.time.toString(Qt::ISODate);
}

TEST(CalendarDateTest, TextsAndSerialsGiveTheDayItself)
{
    for (const Day& day : kDays) {
        SCOPED_TRACE(Describe(day).toStdString());
        // The text has the "2018-11-04 00:00:00" form that DateText::Parse is given.
        const QString text = day.date.toString(QStringLiteral("yyyy-MM-dd ")) + day.time.toString(u"HH:mm:ss");
        const std::optional<QDateTime> parsed = DateText::Parse(text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->date(), day.date);
        EXPECT_EQ(parsed->time(), day.time);
        // A parsed text must store exactly as a value built with CalendarValue from the same date
        // and time.
        EXPECT_EQ(DateText::Stored(*parsed), DateText::Stored(DateText::CalendarValue(day.date, day.time)));
        // The list text drops leading zeros, so 2019-03-10 shows as "2019-3-10".
        EXPECT_EQ(DateText::ListDateText(parsed->date()), day.date.toString(u"yyyy-M-d"));

        const QDateTime fromSerial = DateText::FromSerial(day.serial);
        EXPECT_EQ(fromSerial.date(), day.date);
        EXPECT_EQ(fromSerial.time(), day.time);
        // ToSerial must invert FromSerial exactly, fraction of the day included.
        EXPECT_DOUBLE_EQ(DateText::ToSerial(*parsed), day.serial);

        const std::optional<Cell> cell = ExcelSerial::DateCell(day.serial, false);
        ASSERT_TRUE(cell);
        ASSERT_EQ(cell->type, Cell::Date);
        EXPECT_EQ(cell->date.date(), day.date);
        EXPECT_EQ(cell->date.time(), day.time);
    }
}

// Written by our writers and read back by ours and by an independent reader.
TEST(CalendarDateTest, WorkbooksKeepTheDayInBothFormats)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::vector<Row> rows;
    for (const Day& day : kDays)
        rows.push_back({Cell::FromDate(DateText::CalendarValue(day.date, day.time))});
    // The dump script is found through LUMORA_TEST_DATA, or else beside this source file.
    const QByteArray data = qgetenv("LUMORA_TEST_DATA");
    const QString script
        = (data.isEmpty() ? QFileInfo(QStringLiteral(__FILE__)).absolutePath() : QString::fromUtf8(data))
        + QStringLiteral("/xlsx/dump_workbook.py");
    for (const QString& name : {QStringLiteral("日期.xls"), QStringLiteral("日期.xlsx")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = folder.filePath(name);
        // next is declared inside the format loop, so each workbook starts from the first row and
        // receives all of them.
        size_t next = 0;
        QString error;
        ASSERT_TRUE(Workbook::WriteWorkbook(path,
                                            {{QStringLiteral("Sheet1"),
                                              {QStringLiteral("日期")},
                                              [&](Row& row) {
                                                  // Returning false tells the writer that the sheet
                                                  // has no more rows.
                                                  if (next == rows.size())
                                                      return false;
                                                  row = rows[next++];
                                                  return true;
                                              }}},
                                            error))
            << error.toStdString();

        Workbook::Sheet sheet;
        ASSERT_TRUE(Workbook::ReadSheet(path, QStringLiteral("Sheet1"), sheet, error)) << error.toStdString();
        // The header row is held apart from rows, so rows holds exactly one entry per day.
        ASSERT_EQ(sheet.rows.size(), std::size(kDays));
        for (size_t i = 0; i < std::size(kDays); ++i) {
            ASSERT_EQ(sheet.rows[i].size(), 1u);
            EXPECT_EQ(sheet.rows[i][0].type, Cell::Date) << Describe(kDays[i]).toStdString();
            EXPECT_EQ(sheet.rows[i][0].date.date(), kDays[i].date);
            EXPECT_EQ(sheet.rows[i][0].date.time(), kDays[i].time);
        }

        QProcess python;
        // A separate Python reader must see the same days as ours.
        python.start(QStringLiteral("/usr/bin/python3"), {script, path});
        ASSERT_TRUE(python.waitForFinished(60000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        const QJsonArray dumped = QJsonDocument::fromJson(python.readAllStandardOutput())
                                      .object()[QStringLiteral("sheets")][QStringLiteral("Sheet1")]
                                      .toArray();
        // The dump includes the header row, hence the + 1 here and the i + 1 below.
        ASSERT_EQ(dumped.size(), qsizetype(std::size(kDays)) + 1);
        for (size_t i = 0; i < std::size(kDays); ++i)
            EXPECT_EQ(dumped[qsizetype(i) + 1].toArray()[0].toArray(),
                      (QJsonArray {QStringLiteral("date"), QString::fromLatin1(kDays[i].iso)}));
    }
}

} // namespace
