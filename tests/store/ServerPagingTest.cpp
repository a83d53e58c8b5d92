// Moving to the next or previous page on the school server reads on from the page shown (its
// boundary) instead of counting rows from the start: the same rows as reading the page by its
// number, in every order, with ties and empty values, and no record repeated or skipped when one
// is deleted between two pages.

#include "ServerSchool.h"

#include <QDate>
#include <QSet>

#include <gtest/gtest.h>

namespace {

const QString kAttendance = QStringLiteral("考勤管理");
// Deleting two records leaves each query with as many pages as before (a page count that shrinks
// drops the last row from any paging by number).
constexpr int kRecords = 65;
constexpr int kRowsPerPage = 5;

class ServerPagingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ServerSchool& school = ServerSchool::Shared();
        ASSERT_TRUE(school.IsReady());
        m_source = school.Source();
        ASSERT_TRUE(m_source);
        m_records = m_source->Records({school.NewSemester(), {}, {}});
        // Names tie often, also across letter case (zhang, Zhang), and some are empty, as are
        // some dates; the numbers (学号) tell the records apart.
        const QList<QVariant> names {QStringLiteral("张三"), QStringLiteral("zhang"), QVariant(),
                                     QStringLiteral("李四"), QStringLiteral("Zhang")};
        QList<QVariantList> rows;
        for (int i = 0; i < kRecords; ++i) {
            const QVariant day = i % 4 == 0 ? QVariant() : QVariant(QDate(2015, 3, 1 + i % 6));
            rows << QVariantList {1 + i % 3, names[i % names.size()], i, day, QStringLiteral("病假"), QString()};
        }
        const Outcome inserted = m_records->Insert(kAttendance, rows);
        ASSERT_TRUE(inserted.Ok()) << inserted.Error().toStdString();
    }

    RecordPage Read(const RecordQuery& query, int page, const std::optional<PageBoundary>& shown = {})
    {
        const Result<RecordPage> read = m_records->Page({kAttendance, query, page, kRowsPerPage, shown});
        EXPECT_TRUE(read.Ok()) << read.Error().toStdString();
        return read.Ok() ? read.Value() : RecordPage {};
    }

    // Deletes the first record of the query's page 1 as the technician would.
    void DeleteOneOfPageOne(const RecordQuery& query)
    {
        const QList<qint64> ids = Ids(Read(query, 1));
        ASSERT_FALSE(ids.isEmpty());
        ServerConnection& technician = ServerSchool::Shared().Superuser();
        ASSERT_TRUE(technician.Execute(QStringLiteral("DELETE FROM lumora.\"考勤管理\" WHERE id = $1"), {ids[0]}))
            << technician.LastErrorText().toStdString();
        ASSERT_EQ(technician.AffectedRows(), 1);
    }

    static QList<qint64> Ids(const RecordPage& page)
    {
        QList<qint64> ids;
        for (const RowStamp& stamp : page.stamps)
            ids << stamp.id;
        return ids;
    }

    std::unique_ptr<ServerDataSource> m_source;
    std::unique_ptr<RecordStore> m_records;
};

// Each query of the table on the same records: unchanged, walking onward and back shows what
// reading by number shows; a record of page 1 deleted midway leaves every other record shown once,
// where reading by number would repeat or skip one.
TEST_F(ServerPagingTest, NextAndPreviousFromTheBoundaryShowEachRecordOnce)
{
    using Order = RecordQuery::Order;
    RecordQuery inClassTwo;
    inClassTwo.classNumber = 2;
    inClassTwo.order = Order {QStringLiteral("姓名"), true};
    RecordQuery found;
    found.quickText = QStringLiteral("zhang");
    found.order = Order {QStringLiteral("日期"), false};
    const QList<RecordQuery> queries {
        {},
        {std::nullopt, std::nullopt, Order {QStringLiteral("姓名"), false}},
        {std::nullopt, std::nullopt, Order {QStringLiteral("姓名"), true}},
        {std::nullopt, std::nullopt, Order {QStringLiteral("日期"), false}},
        {std::nullopt, std::nullopt, Order {QStringLiteral("日期"), true}},
        inClassTwo,
        found,
    };
    for (const RecordQuery& query : queries) {
        SCOPED_TRACE(
            (query.order ? query.order->column + (query.order->descending ? u'-' : u'+') : QStringLiteral("stored"))
                .toStdString()
            + (query.classNumber ? " in class 2" : "") + (query.quickText.isEmpty() ? "" : " found"));
        const int pageCount = Read(query, 1).pageCount;
        ASSERT_GT(pageCount, 3);
        QList<QList<qint64>> byNumber;
        for (int page = 1; page <= pageCount; ++page)
            byNumber << Ids(Read(query, page));

        RecordPage shown = Read(query, 1);
        ASSERT_TRUE(shown.boundary);
        for (int page = 2; page <= pageCount; ++page) {
            shown = Read(query, page, shown.boundary);
            EXPECT_EQ(shown.page, page);
            EXPECT_EQ(Ids(shown), byNumber[page - 1]) << "onward to page " << page;
        }
        for (int page = pageCount - 1; page >= 1; --page) {
            shown = Read(query, page, shown.boundary);
            EXPECT_EQ(Ids(shown), byNumber[page - 1]) << "back to page " << page;
        }
        // A boundary of another query, or of a page not next to the one asked for, is not used.
        RecordQuery other = query;
        other.quickText = QStringLiteral("李");
        EXPECT_EQ(Ids(Read(other, 2, Read(query, 1).boundary)), Ids(Read(other, 2)));
        EXPECT_EQ(Ids(Read(query, 3, Read(query, 1).boundary)), byNumber[2]);

        QList<qint64> all;
        for (const QList<qint64>& ids : byNumber)
            all << ids;
        // Onward: page 1's record goes after page 2 was shown.
        shown = Read(query, 1);
        QList<qint64> seen = Ids(shown);
        shown = Read(query, 2, shown.boundary);
        seen << Ids(shown);
        DeleteOneOfPageOne(query);
        for (int page = 3; page <= pageCount; ++page) {
            shown = Read(query, page, shown.boundary);
            seen << Ids(shown);
        }
        EXPECT_EQ(seen, all) << "onward";
        // Back: another record of page 1 goes after the last two pages were shown; page 1 itself
        // is read from the start.
        QList<qint64> beyondPageOne;
        for (int page = 2; page <= pageCount; ++page)
            beyondPageOne << Ids(Read(query, page));
        shown = Read(query, pageCount);
        seen = Ids(shown);
        shown = Read(query, pageCount - 1, shown.boundary);
        seen = Ids(shown) + seen;
        DeleteOneOfPageOne(query);
        for (int page = pageCount - 2; page >= 2; --page) {
            shown = Read(query, page, shown.boundary);
            seen = Ids(shown) + seen;
        }
        EXPECT_EQ(seen, beyondPageOne) << "back";
        SetUp();
    }
}

} // namespace
