/*
 * Checks that record changes made through EmbeddedRecordStore can be taken back and made again
 * exactly, down to each record's stored position, and how deleted records pass through the recycle
 * bin. The fixture fills one file with attendance, student and funds records. Stored reads the raw
 * rows with their row ids in stored order, and Shown reads the same kind through the store's paged
 * view. Each test compares these before and after applying one side of a RecordChange. A change
 * applied over a later edit it does not know fails and alters nothing.
 */
#include "DateText.h"
#include "EmbeddedRecordStore.h"
#include "RecordKinds.h"
#include "StoreTest.h"
#include "Workbook.h"

#include <functional>

namespace {

const QString kAttendance = QStringLiteral("考勤管理");
const QString kStudents = QStringLiteral("学生信息");
const QString kFunds = QStringLiteral("收支明细");

// Builds a student row of class, name, number, a fixed sex and a fixed birth date, padded with
// empty strings to 14 values.
QVariantList Student(int classNumber, const QString& name, int number)
{
    QVariantList row {classNumber, name, number, QStringLiteral("男"), QDate(2001, 5, 6)};
    while (row.size() < 14)
        row << QString();
    return row;
}

QVariantList Absence(int classNumber, int number, const QDate& day, const QString& reason)
{
    // The name is built from the number, so Absence(1, 3, ...) names 学生3.
    return {classNumber, QStringLiteral("学生%1").arg(number), number, day, QStringLiteral("病假"), reason};
}

class RecordChangeTest : public StoreTest
{
protected:
    void SetUp() override
    {
        // Only the three kinds the tests touch get tables.
        m_path
            = NewDatabase(QStringLiteral("default.mdb"),
                          {FindRecordKind(kStudents)->CreateStatement(), FindRecordKind(kAttendance)->CreateStatement(),
                           FindRecordKind(kFunds)->CreateStatement()});
        m_store = std::make_unique<EmbeddedRecordStore>(m_path);
        QList<QVariantList> absences;
        // 学号 3 on 2015-3-3 twice, apart in stored order, so that a key takes records from the middle.
        for (int i = 1; i <= 6; ++i)
            absences << Absence(1 + i % 2, i, QDate(2015, 3, i), QStringLiteral("原因%1").arg(i));
        // The class alternates with i, and i = 3 gives class 2. This record therefore repeats the
        // third record's class, number and date. That leaves two records with number 3 and date
        // 2015-3-3, at the third and seventh stored places.
        absences << Absence(2, 3, QDate(2015, 3, 3), QStringLiteral("又一条"));
        // An eighth record with an empty reason.
        absences << Absence(1, 8, QDate(2015, 3, 8), QString());
        ASSERT_TRUE(m_store->Insert(kAttendance, absences).Ok());
        ASSERT_TRUE(m_store
                        ->Insert(kStudents,
                                 {Student(3, QStringLiteral("王五"), 12), Student(3, QStringLiteral("赵六"), 13),
                                  Student(4, QStringLiteral("钱七"), 14)})
                        .Ok());
        // Amounts with fractions. The cases key them as text with two decimals, so the 0.5 record
        // is found by 0.50.
        ASSERT_TRUE(m_store
                        ->Insert(kFunds,
                                 {{3, QDate(2015, 3, 2), 12.35, QStringLiteral("收入"), QStringLiteral("班费")},
                                  {3, QDate(2015, 3, 4), 0.5, QStringLiteral("支出"), QStringLiteral("胶水")}})
                        .Ok());
    }

    // Every record of the file with its stored position, in stored order, as text.
    QList<QStringList> Stored(const QString& kind) const
    {
        QList<QStringList> rows;
        DbSession session(m_path);
        DbRecordset records;
        // Selecting _rowid_ first puts the stored position in field 0, so comparisons also catch a
        // record that comes back in another place.
        EXPECT_TRUE(
            session.Query(records, QStringLiteral("select _rowid_ as p, * from [%1] order by _rowid_").arg(kind)).Ok());
        // Reading stops at the end of the set or when MoveNext fails, whichever comes first.
        for (bool read = true; read && !records.AtEof(); read = records.MoveNext()) {
            QStringList row;
            for (int field = 0; field < records.FieldCount(); ++field)
                row << records.GetText(field);
            rows << row;
        }
        return rows;
    }

    // What the page shows in stored order: the grid's view of the same records.
    QList<QStringList> Shown(const QString& kind) const
    {
        // A failed page is recorded as a test failure and yields an empty list, so the comparison
        // after it fails too.
        const Result<RecordPage> page = m_store->Page({kind, {}, 1, 100});
        EXPECT_TRUE(page.Ok()) << page.Error().toStdString();
        return page.Ok() ? page->rows : QList<QStringList> {};
    }

    QString m_path;
    std::unique_ptr<RecordStore> m_store;
};

TEST_F(RecordChangeTest, EachChangeTakenBackAndMadeAgainGivesTheRecordsExactlyAsTheyWere)
{
    using Change = std::function<Result<RecordChange>(RecordStore&)>;
    // touched is the number of records a case changes. It is checked against the larger of the
    // change's before and after lists: an insert has none before and two after, and a delete has
    // two before.
    const struct
    {
        const char* name;
        QString kind;
        Change change;
        qsizetype touched;
    } cases[] = {
        {"insert", kAttendance,
         [](RecordStore& s) {
             return s.InsertWithChange(kAttendance,
                                       {Absence(1, 9, QDate(2015, 3, 9), QStringLiteral("新")),
                                        Absence(2, 10, QDate(2015, 3, 10), QString())});
         },
         2},
        {"update a cell of two records", kAttendance,
         [](RecordStore& s) {
             // The key is number and date as text. It matches both records with number 3 on
             // 2015-3-3, so one call changes two.
             return s.UpdateCellWithChange(kAttendance, {"3", "2015-3-3"}, QStringLiteral("原因"),
                                           QStringLiteral("改过"));
         },
         2},
        {"replace a student, number and all", kStudents,
         [](RecordStore& s) {
             // The key is the student number alone. The replacement changes the number too, to 23.
             return s.ReplaceByKeyWithChange(kStudents, {"13"}, Student(5, QStringLiteral("赵六"), 23));
         },
         1},
        {"delete two records from the middle", kAttendance,
         [](RecordStore& s) {
             return s.DeleteByKeyWithChange(kAttendance, {"3", "2015-3-3"}, QStringLiteral("ADMIN"));
         },
         2},
        {"mend an amount in place", kFunds,
         [](RecordStore& s) {
             // Funds are keyed by date, amount text and the entry's type.
             return s.UpdateCellWithChange(kFunds, {"2015-3-2", "12.35", "收入"}, QStringLiteral("金额"),
                                           QStringLiteral("12.53"));
         },
         1},
        {"delete an amount with 角 and 分", kFunds,
         [](RecordStore& s) {
             // The stored 0.5 is matched by the key text 0.50.
             return s.DeleteByKeyWithChange(kFunds, {"2015-3-4", "0.50", "支出"}, QStringLiteral("ADMIN"));
         },
         1},
        {"delete a student", kStudents,
         [](RecordStore& s) { return s.DeleteByKeyWithChange(kStudents, {"12"}, QStringLiteral("ADMIN")); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the raw rows and the page are captured, so the undo is checked at both levels.
        const QList<QStringList> before = Stored(c.kind);
        const QList<QStringList> shownBefore = Shown(c.kind);
        const Result<RecordChange> change = c.change(*m_store);
        ASSERT_TRUE(change.Ok()) << change.Error().toStdString();
        EXPECT_EQ(std::max(change->before.size(), change->after.size()), c.touched);
        const QList<QStringList> after = Stored(c.kind);
        // The change must have altered something, or the undo check below would pass without
        // testing anything.
        ASSERT_NE(after, before);

        const Outcome undone = m_store->Apply(*change, RecordChange::Side::Before);
        ASSERT_TRUE(undone.Ok()) << undone.Error().toStdString();
        EXPECT_EQ(Stored(c.kind), before);
        EXPECT_EQ(Shown(c.kind), shownBefore);
        // Undoing a delete takes its records back out of the bin, so no case leaves entries there.
        EXPECT_TRUE(m_store->Recycled(c.kind)->isEmpty());

        const Outcome redone = m_store->Apply(*change, RecordChange::Side::After);
        ASSERT_TRUE(redone.Ok()) << redone.Error().toStdString();
        EXPECT_EQ(Stored(c.kind), after);
        // Made again, the bin holds as many entries as the change lists in recycledAfter.
        EXPECT_EQ(m_store->Recycled(c.kind)->size(), change->recycledAfter.size());
        // Back to the start for the next case.
        ASSERT_TRUE(m_store->Apply(*change, RecordChange::Side::Before).Ok());
    }
}

TEST_F(RecordChangeTest, AChangeIsNotTakenBackOverALaterOneItDoesNotKnow)
{
    // Only this edit is recorded. The second edit goes through UpdateCell, which returns no
    // change.
    const Result<RecordChange> edit = m_store->UpdateCellWithChange(kAttendance, {"5", "2015-3-5"},
                                                                    QStringLiteral("原因"), QStringLiteral("第一次"));
    ASSERT_TRUE(edit.Ok());
    ASSERT_TRUE(
        m_store->UpdateCell(kAttendance, {"5", "2015-3-5"}, QStringLiteral("原因"), QStringLiteral("第二次")).Ok());
    const QList<QStringList> now = Stored(kAttendance);
    // The record now holds the second value, not this edit's. The undo finds nothing to change,
    // fails with the message checked next and leaves the rows as they were.
    const Outcome undone = m_store->Apply(*edit, RecordChange::Side::Before);
    ASSERT_FALSE(undone.Ok());
    EXPECT_TRUE(undone.Error().contains(QStringLiteral("没有改动任何记录"))) << undone.Error().toStdString();
    EXPECT_EQ(Stored(kAttendance), now);

    // An insert is not made again over a record that took its position since.
    const Result<RecordChange> added = m_store->InsertWithChange(kAttendance, {Absence(1, 9, QDate(2015, 3, 9), {})});
    // The undo frees the inserted record's place, which the plain insert below then takes.
    ASSERT_TRUE(m_store->Apply(*added, RecordChange::Side::Before).Ok());
    ASSERT_TRUE(m_store->Insert(kAttendance, {Absence(1, 10, QDate(2015, 3, 10), {})}).Ok());
    const QList<QStringList> later = Stored(kAttendance);
    EXPECT_FALSE(m_store->Apply(*added, RecordChange::Side::After).Ok());
    EXPECT_EQ(Stored(kAttendance), later);
}

TEST_F(RecordChangeTest, AnImportTakenBackRemovesExactlyItsRecords)
{
    const QString workbook = PathOf(QStringLiteral("考勤.xlsx"));
    const QList<QStringList> rows {{"2", "学生20", "20", "2015-4-1", "事假", "导入一"},
                                   {"1", "学生3", "3", "2015-3-3", "病假", "原因3"}};
    // next walks rows. The source callback fills one row per call and answers false after the
    // last, which ends the sheet.
    qsizetype next = 0;
    // The sheet takes the attendance kind's own column names.
    Workbook::SheetSource sheet {QStringLiteral("Sheet1"), FindRecordKind(kAttendance)->ColumnNames(),
                                 [&](Workbook::Row& row) {
                                     if (next == rows.size())
                                         return false;
                                     row.clear();
                                     for (const QString& text : rows[next++])
                                         row.push_back(Workbook::Cell::FromText(text));
                                     return true;
                                 }};
    QString error;
    ASSERT_TRUE(Workbook::WriteWorkbook(workbook, {sheet}, error)) << error.toStdString();

    const QList<QStringList> before = Stored(kAttendance);
    RecordChange change;
    // On success the change is filled through the out parameter. Its after side lists the two new
    // records.
    const RecordExchange::Result imported = m_store->ImportWithChange(
        kAttendance, workbook, {}, [](qint64) { return true; }, {}, change);
    ASSERT_EQ(imported.outcome, RecordExchange::Result::Done) << imported.error.toStdString();
    ASSERT_EQ(change.after.size(), 2);
    EXPECT_EQ(Stored(kAttendance).size(), before.size() + 2);

    // Taking the import back removes just those two, even though the second row repeats the
    // number, date and reason of a stored record.
    ASSERT_TRUE(m_store->Apply(change, RecordChange::Side::Before).Ok());
    // The record identical to an older one went, the older one stayed.
    EXPECT_EQ(Stored(kAttendance), before);

    // A refused import answers no change.
    RecordChange none;
    // A workbook that does not exist is refused, and the out parameter stays empty.
    EXPECT_NE(m_store->ImportWithChange(kAttendance, PathOf(QStringLiteral("没有.xlsx")), {}, {}, {}, none).outcome,
              RecordExchange::Result::Done);
    EXPECT_TRUE(none.IsEmpty());
}

// A paste is one change, as an import is: taken back, exactly its records go; made again, they
// come back in their places. A refused paste changes nothing and answers no change.
TEST_F(RecordChangeTest, APasteIsOneChangeTakenBackAndMadeAgain)
{
    const QList<QStringList> before = Stored(kAttendance);
    // Rows are tab-separated with CRLF endings. The second repeats a stored record's number, date
    // and reason, as the import did.
    const QString text
        = QStringLiteral("2\t学生20\t20\t2015-4-1\t事假\t粘贴一\r\n1\t学生3\t3\t2015-3-3\t病假\t原因3\r\n");
    RecordChange change;
    // PastedRows turns the text into rows for the attendance kind before PasteWithChange writes
    // them as one change.
    const RecordExchange::Result pasted = m_store->PasteWithChange(
        kAttendance, RecordExchange::PastedRows(*FindRecordKind(kAttendance), text), [](qint64) { return true; },
        change);
    ASSERT_EQ(pasted.outcome, RecordExchange::Result::Done) << pasted.error.toStdString();
    ASSERT_EQ(change.after.size(), 2);
    const QList<QStringList> after = Stored(kAttendance);
    ASSERT_EQ(after.size(), before.size() + 2);

    // Undo and redo give exactly the rows and places from before and after the paste.
    ASSERT_TRUE(m_store->Apply(change, RecordChange::Side::Before).Ok());
    EXPECT_EQ(Stored(kAttendance), before);
    ASSERT_TRUE(m_store->Apply(change, RecordChange::Side::After).Ok());
    EXPECT_EQ(Stored(kAttendance), after);

    RecordChange none;
    // The second line's date is not a date, so the whole paste is refused, the valid first line
    // included.
    const RecordExchange::Result refused = m_store->PasteWithChange(
        kAttendance,
        RecordExchange::PastedRows(*FindRecordKind(kAttendance),
                                   QStringLiteral("1\t甲\t5\t2015-3-7\t病假\t\n1\t乙\t6\t不是日期\t病假\t\n")),
        {}, none);
    EXPECT_EQ(refused.outcome, RecordExchange::Result::Failed);
    EXPECT_EQ(refused.cause, QStringLiteral("粘贴的内容第 2 行 D 列（日期）的“不是日期”不是日期"));
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(Stored(kAttendance), after);
}

TEST_F(RecordChangeTest, DeletedRecordsWaitInTheBinUntilRestoredOrEmptied)
{
    // A file of an earlier version has no bin: it reads as empty, and the first delete makes it.
    EXPECT_TRUE(m_store->Recycled(kAttendance)->isEmpty());
    const QList<QStringList> before = Stored(kAttendance);
    // DeleteByKey answers how many records it removed. This key matches the two seeded records
    // with number 3.
    ASSERT_EQ(*m_store->DeleteByKey(kAttendance, {"3", "2015-3-3"}), 2);
    // The change-recording delete also stores who deleted the record, which is checked below.
    const Result<RecordChange> deleted = m_store->DeleteByKeyWithChange(kStudents, {"13"}, QStringLiteral("老师甲"));
    ASSERT_TRUE(deleted.Ok());

    const Result<QList<RecycledRecord>> students = m_store->Recycled(kStudents);
    ASSERT_TRUE(students.Ok()) << students.Error().toStdString();
    ASSERT_EQ(students->size(), 1);
    EXPECT_EQ(students->front().deletedBy, QStringLiteral("老师甲"));
    // The deletion time must be within five seconds either way of now, taken in the same calendar
    // form.
    EXPECT_LE(
        qAbs(students->front().deletedAt.secsTo(DateText::CalendarValue(QDate::currentDate(), QTime::currentTime()))),
        5);
    EXPECT_EQ(students->front().record.values, Student(3, QStringLiteral("赵六"), 13));
    const QList<RecycledRecord> absences = *m_store->Recycled(kAttendance);
    ASSERT_EQ(absences.size(), 2);

    // Restored into their old places, in their old order; the restore is a change like any other.
    const Result<RecordChange> restored = m_store->Restore(kAttendance, {absences[1].id, absences[0].id});
    ASSERT_TRUE(restored.Ok()) << restored.Error().toStdString();
    EXPECT_EQ(Stored(kAttendance), before);
    EXPECT_TRUE(m_store->Recycled(kAttendance)->isEmpty());
    // Undoing the restore puts both entries back, equal to the bin list read before the restore.
    ASSERT_TRUE(m_store->Apply(*restored, RecordChange::Side::Before).Ok());
    EXPECT_EQ(*m_store->Recycled(kAttendance), absences);
    ASSERT_TRUE(m_store->Apply(*restored, RecordChange::Side::After).Ok());
    EXPECT_EQ(Stored(kAttendance), before);

    // A student whose number another took since stays in the bin, and comes back to the old
    // place once the number is free again.
    ASSERT_TRUE(m_store->Insert(kStudents, {Student(6, QStringLiteral("孙八"), 13)}).Ok());
    // Number 13 now belongs to the class 6 student just inserted. The restore fails, names that
    // holder in its error and leaves the entry in the bin.
    const Result<RecordChange> refused = m_store->Restore(kStudents, {students->front().id});
    ASSERT_FALSE(refused.Ok());
    EXPECT_TRUE(refused.Error().contains(QStringLiteral("6 班的孙八"))) << refused.Error().toStdString();
    EXPECT_EQ(m_store->Recycled(kStudents)->size(), 1);
    // Renumbering the holder to 33 frees 13. The restore then puts the deleted student back as the
    // second stored student, where it was.
    ASSERT_TRUE(m_store->ReplaceByKey(kStudents, {"13"}, Student(6, QStringLiteral("孙八"), 33)).Ok());
    ASSERT_TRUE(m_store->Restore(kStudents, {students->front().id}).Ok());
    EXPECT_EQ(Stored(kStudents)[1].mid(1, 3), (QStringList {"3", "赵六", "13"}));

    // One whose place another record took goes after the last.
    ASSERT_TRUE(m_store->DeleteByKey(kStudents, {"33"}).Ok());
    // Inserted right after the delete, this record takes the place the number-33 student left.
    ASSERT_TRUE(m_store->Insert(kStudents, {Student(6, QStringLiteral("周九"), 34)}).Ok());
    // The bin's only student entry is the number-33 student, since the earlier restore emptied the
    // students' bin.
    const RecycledRecord sun = m_store->Recycled(kStudents)->front();
    const Result<RecordChange> appended = m_store->Restore(kStudents, {sun.id});
    ASSERT_TRUE(appended.Ok()) << appended.Error().toStdString();
    // The restored record gets a position beyond its recycled one and becomes the last stored
    // student.
    EXPECT_GT(appended->after.front().position, sun.record.position);
    EXPECT_EQ(Stored(kStudents).back().mid(1, 3), (QStringList {"6", "孙八", "33"}));

    // Emptying removes every kind's entries for good; a restore then finds nothing, while the
    // delete can still be taken back.
    const QList<QStringList> beforeLast = Stored(kAttendance);
    // An empty deleter name is accepted.
    const Result<RecordChange> last = m_store->DeleteByKeyWithChange(kAttendance, {"1", "2015-3-1"}, {});
    ASSERT_TRUE(last.Ok());
    ASSERT_TRUE(m_store->EmptyRecycleBin().Ok());
    EXPECT_TRUE(m_store->Recycled(kAttendance)->isEmpty());
    EXPECT_TRUE(m_store->Recycled(kStudents)->isEmpty());
    // The id is taken from the change, since the bin is now empty.
    const qint64 lastId = last->recycledAfter.front().id;
    EXPECT_FALSE(m_store->Restore(kAttendance, {lastId}).Ok());
    EXPECT_FALSE(m_store->Restore(kStudents, {lastId}).Ok());
    // The undo does not need the bin entry: it still brings the deleted record back to its place.
    ASSERT_TRUE(m_store->Apply(*last, RecordChange::Side::Before).Ok());
    EXPECT_EQ(Stored(kAttendance), beforeLast);
}

} // namespace

// Deleting and restoring an amount keeps its fraction. The stored row comes back identical, and
// the page shows the amount with two decimals.
TEST_F(RecordChangeTest, AnAmountComesBackFromTheBinWithItsJiaoAndFen)
{
    const QList<QStringList> before = Stored(kFunds);
    // Value() is the number of records deleted, one for this date, amount and type.
    ASSERT_EQ(m_store->DeleteByKey(kFunds, {"2015-3-2", "12.35", "收入"}).Value(), 1);
    const Result<QList<RecycledRecord>> recycled = m_store->Recycled(kFunds);
    ASSERT_TRUE(recycled.Ok()) << recycled.Error().toStdString();
    ASSERT_EQ(recycled->size(), 1);
    ASSERT_TRUE(m_store->Restore(kFunds, {recycled->first().id}).Ok());
    EXPECT_EQ(Stored(kFunds), before);
    // The page shows the restored amount as 12.35, not a rounded or shortened form.
    EXPECT_EQ(Shown(kFunds).first().value(2), QStringLiteral("12.35"));
}
