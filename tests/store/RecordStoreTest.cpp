/*
 * Tests the record store's rules through a fixture parameterised over every engine, plus one
 * fixture that exists only for the embedded engine's database file. Each RecordStoreTest opens a
 * new semester from its engine and seeds it with seven attendance rows, so every check starts from
 * the same records numbered 1 to 7. The tests exercise paging, filtered and sorted queries,
 * changes by key, the recycle bin, taking changes back and making them again through Apply, the
 * statistics view, and workbook import, export and paste. The helpers above the fixtures build the
 * rows those calls need and write or read the workbooks the exchange tests pass around.
 */
#include "EmbeddedRecordStore.h"
#include "RecordKinds.h"
#include "SheetCells.h"
#include "StoreEngine.h"
#include "StoreTest.h"
#include "Workbook.h"

#include <QFile>

#include <algorithm>

namespace {

// The record kind that both fixtures seed, and the one most tests query.
const QString kAttendance = QStringLiteral("考勤管理");

// Rows in the attendance kind's column order: class, name, number, date, status, reason.
QList<QVariantList> SevenAbsences()
{
    QList<QVariantList> rows;
    // Classes 1 and 2; numbers 1..7; days from 2015-03-01.
    for (int i = 1; i <= 7; ++i) {
        // 1 + i % 2 puts even numbers in class 1 and odd numbers in class 2. For example, i = 1
        // gives class 2 and i = 2 gives class 1, which is why a class 1 filter later returns
        // exactly 2, 4 and 6.
        rows << QVariantList {1 + i % 2,         QStringLiteral("学生%1").arg(i), i,
                              QDate(2015, 3, i), QStringLiteral("病假"),          QStringLiteral("原因%1").arg(i)};
    }
    return rows;
}

// A student row with only class, name, number, sex and birthday filled, so tests can vary just the
// fields they check.
QVariantList Student(int classNumber, const QString& name, int number)
{
    QVariantList row {classNumber, name, number, QStringLiteral("男"), QDate(2001, 5, 6)};
    // Pads the row to 14 values so its width matches the student kind; the store refuses a row
    // that is too short, as the two-value ReplaceByKey check shows.
    while (row.size() < 14)
        row << QString();
    return row;
}

// A workbook whose Sheet1 holds the column names, then the rows, each cell as text.
QString WriteSheet(const QString& path, const QStringList& header, const QList<QStringList>& rows)
{
    // Cursor into rows, captured by reference, so each call of the row source hands out the next
    // row.
    qsizetype next = 0;
    const Workbook::SheetSource sheet {QStringLiteral("Sheet1"), header, [&](Workbook::Row& row) {
                                           // The workbook writer keeps calling this source until
                                           // it returns false, and that ends the sheet after the
                                           // last row.
                                           if (next == rows.size())
                                               return false;
                                           // The writer passes the same Row back each time, so it
                                           // is cleared before this row's cells go in.
                                           row.clear();
                                           for (const QString& text : rows[next++])
                                               row.push_back(text.isEmpty() ? Workbook::Cell()
                                                                            : Workbook::Cell::FromText(text));
                                           // An empty QStringList in rows still returns true, so
                                           // it becomes a blank line in the sheet; the
                                           // duplicate-number case relies on that blank line to
                                           // shift the later row number.
                                           return true;
                                       }};
    QString error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void; the path is returned either way.
    EXPECT_TRUE(Workbook::WriteWorkbook(path, {sheet}, error)) << error.toStdString();
    return path;
}

// The rows below the header of a workbook's Sheet1, each cell as the grid writes it.
QList<QStringList> ReadSheet(const QString& path)
{
    // Reads the sheet the same way an import would, so the test sees exactly what import sees.
    Workbook::Sheet sheet;
    QString error;
    // EXPECT for the same reason as in WriteSheet; on failure the sheet stays empty and the
    // function returns no rows.
    EXPECT_TRUE(SheetCells::ReadImportSheet(path, sheet, error)) << error.toStdString();
    QList<QStringList> rows;
    for (const Workbook::Row& row : sheet.rows) {
        QStringList cells;
        for (const Workbook::Cell& cell : row)
            cells << SheetCells::ShownText(cell);
        rows << cells;
    }
    return rows;
}

// A student's row of the register's 14 columns, the rest empty.
QStringList StudentCells(const QString& classNumber, const QString& name, const QString& number)
{
    // The workbook counterpart of Student: only class, name and number are set, and the cells are
    // strings as a sheet would hold them.
    QStringList cells {classNumber, name, number};
    while (cells.size() < 14)
        cells << QString();
    return cells;
}

// The rules every engine keeps, run on each (a new semester per test).
class RecordStoreTest : public ::testing::TestWithParam<EngineParameter>
{
protected:
    // Runs before every test: a fresh engine from the parameter, a new semester from it, and the
    // seven seeded absences.
    void SetUp() override
    {
        m_engine = GetParam().make();
        m_store = m_engine->NewSemester();
        // Stops the test here if the engine gives no store, so the Insert below never goes through
        // a null pointer.
        ASSERT_TRUE(m_store);
        const Outcome inserted = m_store->Insert(kAttendance, SevenAbsences());
        ASSERT_TRUE(inserted.Ok()) << inserted.Error().toStdString();
    }

    // Fetches one page of the attendance kind. A failure is reported but not fatal, and an empty
    // RecordPage is returned so the test can go on comparing.
    RecordPage Page(const RecordQuery& query, int page, int rowsPerPage)
    {
        const Result<RecordPage> answer = m_store->Page({kAttendance, query, page, rowsPerPage});
        EXPECT_TRUE(answer.Ok()) << answer.Error().toStdString();
        return answer.Ok() ? answer.Value() : RecordPage {};
    }

    // Collects the third cell of each row, which is the number column in both the attendance and
    // the student kinds. QList::value returns an empty string when a row is shorter.
    QStringList Numbers(const RecordPage& page)
    {
        QStringList numbers;
        for (const QStringList& row : page.rows)
            numbers << row.value(2);
        return numbers;
    }

    // Asks for page 1 with a single row and reads recordCount, which covers the whole query; -1 on
    // failure can never be mistaken for a real count.
    int Count(const QString& kind)
    {
        const Result<RecordPage> page = m_store->Page({kind, {}, 1, 1});
        EXPECT_TRUE(page.Ok()) << page.Error().toStdString();
        return page.Ok() ? page->recordCount : -1;
    }

    // Declared before m_store, so members are destroyed in reverse order and the engine outlives
    // the store it made.
    std::unique_ptr<StoreEngine> m_engine;
    std::unique_ptr<RecordStore> m_store;
    // Scratch directory for the workbooks the exchange tests write; QTemporaryDir removes it when
    // the fixture is destroyed.
    QTemporaryDir m_dir;
};

// Creates one copy of every TEST_P per entry of Engines(), and names each copy by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, RecordStoreTest, ::testing::ValuesIn(Engines()), EngineName);

// What only the embedded engine's files can do: be held by another program, or be damaged.
class EmbeddedRecordStoreTest : public StoreTest
{
protected:
    // Builds the database file with only the student and attendance tables, then opens the
    // embedded store directly on that file rather than through an engine.
    void SetUp() override
    {
        m_path = NewDatabase(QStringLiteral("default.mdb"),
                             {FindRecordKind(QStringLiteral("学生信息"))->CreateStatement(),
                              FindRecordKind(kAttendance)->CreateStatement()});
        m_store = std::make_unique<EmbeddedRecordStore>(m_path);
        const Outcome inserted = m_store->Insert(kAttendance, SevenAbsences());
        ASSERT_TRUE(inserted.Ok()) << inserted.Error().toStdString();
    }

    QString m_path;
    std::unique_ptr<RecordStore> m_store;
};

// With no query, records come back in stored order. Seven records at three per page give pages of
// 3, 3 and 1.
TEST_P(RecordStoreTest, PagesCountTheWholeQueryAndShowOnlyThePage)
{
    const RecordPage first = Page({}, 1, 3);
    EXPECT_EQ(first.columns, FindRecordKind(kAttendance)->ColumnNames());
    EXPECT_EQ(first.recordCount, 7);
    EXPECT_EQ(first.pageCount, 3);
    EXPECT_EQ(first.page, 1);
    // Number 1 comes first, and it belongs to class 2 (1 + 1 % 2), which the row check below shows
    // in its first cell.
    EXPECT_EQ(Numbers(first), (QStringList {"1", "2", "3"}));
    // Cells as the grid writes them: numbers, and dates as the list's date text.
    EXPECT_EQ(first.rows.front(), (QStringList {"2", "学生1", "1", "2015-3-1", "病假", "原因1"}));

    const RecordPage last = Page({}, 3, 3);
    EXPECT_EQ(Numbers(last), (QStringList {"7"}));
    // A page beyond the last shows the last.
    EXPECT_EQ(Page({}, 9, 3).page, 3);
}

TEST_P(RecordStoreTest, QueriesFilterByClassCompareAndOrder)
{
    RecordQuery query;
    query.classNumber = 1;
    // Only even numbers are in class 1.
    EXPECT_EQ(Numbers(Page(query, 1, 10)), (QStringList {"2", "4", "6"}));

    query = {};
    query.condition
        = RecordQuery::Condition {QStringLiteral("日期"), RecordQuery::Comparison::Greater, QDate(2015, 3, 5)};
    query.order = RecordQuery::Order {QStringLiteral("学号"), true};
    const RecordPage page = Page(query, 1, 10);
    EXPECT_EQ(page.recordCount, 2);
    // The order on 学号 is descending, so 7 comes before 6.
    EXPECT_EQ(Numbers(page), (QStringList {"7", "6"}));

    query.condition->value = QDate(2016, 1, 1);
    const RecordPage none = Page(query, 1, 10);
    EXPECT_EQ(none.recordCount, 0);
    // When nothing matches, page is 0. The clamping seen above applies only when at least one
    // record exists.
    EXPECT_EQ(none.page, 0);
    EXPECT_TRUE(none.rows.isEmpty());
}

TEST_P(RecordStoreTest, RefusesWhatIsNoKindOrColumn)
{
    RecordQuery query;
    // The order column must name one of the kind's columns. This text is not a column name, so the
    // page is refused, and the final count of 7 shows the table was left untouched.
    query.order = RecordQuery::Order {QStringLiteral("学号] desc; drop table 考勤管理 --"), false};
    EXPECT_FALSE(m_store->Page({kAttendance, query, 1, 5}).Ok());
    // An unknown kind is refused both by Page and by Classes.
    EXPECT_FALSE(m_store->Page({QStringLiteral("没有这种"), {}, 1, 5}).Ok());
    EXPECT_FALSE(m_store->Classes(QStringLiteral("没有这种")).Ok());
    // Only the editable free-text columns change in place.
    EXPECT_FALSE(m_store->UpdateCell(kAttendance, {"1", "2015-3-1"}, QStringLiteral("姓名"), QStringLiteral("x")).Ok());
    // A row with fewer values than the kind has columns is refused.
    EXPECT_FALSE(m_store->Insert(kAttendance, {{1, 2}}).Ok());
    EXPECT_EQ(Page({}, 1, 10).recordCount, 7);
}

TEST_P(RecordStoreTest, ChangesByKeyAffectEveryMatchingRecordAndNoOther)
{
    // A second record with the key of 学号 3 on 2015-3-3.
    ASSERT_TRUE(m_store
                    ->Insert(kAttendance,
                             {{2, QStringLiteral("学生3"), 3, QDate(2015, 3, 3), QStringLiteral("事假"),
                               QStringLiteral("另一条")}})
                    .Ok());
    // Key texts are read as a number and a date, not compared as text. " 3 " and the zero-padded
    // "2015-03-03" still match records stored as 3 and 2015-3-3.
    const QStringList key {QStringLiteral(" 3 "), QStringLiteral("2015-03-03")};
    // The seeded record plus the one just inserted share this key, so both count, and UpdateCell
    // reports 2 rows changed.
    EXPECT_EQ(*m_store->CountByKey(kAttendance, key), 2);
    EXPECT_EQ(*m_store->UpdateCell(kAttendance, key, QStringLiteral("原因"), QStringLiteral("改过")), 2);
    RecordQuery query;
    query.condition
        = RecordQuery::Condition {QStringLiteral("原因"), RecordQuery::Comparison::Equal, QStringLiteral("改过")};
    EXPECT_EQ(Page(query, 1, 10).recordCount, 2);

    // A key text that is no number or no date matches nothing.
    EXPECT_EQ(*m_store->CountByKey(kAttendance, {QStringLiteral("三"), QStringLiteral("2015-3-3")}), 0);
    // "昨天" cannot be read as a date, so the delete matches nothing and removes nothing.
    EXPECT_EQ(*m_store->DeleteByKey(kAttendance, {QStringLiteral("3"), QStringLiteral("昨天")}), 0);

    EXPECT_EQ(*m_store->DeleteByKey(kAttendance, key), 2);
    // Deleting by key removed both records with that key: 7 + 1 - 2 = 6 remain. The 3-3 day is
    // then empty, while 3-4 still holds number 4.
    EXPECT_EQ(Page({}, 1, 10).recordCount, 6);
    EXPECT_EQ(*m_store->CountOnDate(kAttendance, QDate(2015, 3, 4)), 1);
    EXPECT_EQ(*m_store->CountOnDate(kAttendance, QDate(2015, 3, 3)), 0);
}

TEST_P(RecordStoreTest, AStudentIsFoundAndRewrittenByNumber)
{
    const QString students = QStringLiteral("学生信息");
    ASSERT_TRUE(m_store->Insert(students, {Student(3, QStringLiteral("王五"), 12)}).Ok());
    // The answer names the class and then the name of the student who holds the number. A number
    // nobody holds gives an empty string, not an error.
    EXPECT_EQ(*m_store->UniqueHolder(students, 12), QStringLiteral("3 班的王五"));
    EXPECT_EQ(*m_store->UniqueHolder(students, 13), QString());
    // Only a kind with a unique column answers.
    EXPECT_FALSE(m_store->UniqueHolder(kAttendance, 12).Ok());

    // ReplaceByKey rewrites the whole row found by the key and returns the count replaced. Here
    // the class moves from 3 to 4; a key with no record returns 0.
    EXPECT_EQ(*m_store->ReplaceByKey(students, {QStringLiteral("12")}, Student(4, QStringLiteral("王五"), 12)), 1);
    EXPECT_EQ(*m_store->UniqueHolder(students, 12), QStringLiteral("4 班的王五"));
    EXPECT_EQ(*m_store->ReplaceByKey(students, {QStringLiteral("99")}, Student(4, QStringLiteral("无人"), 99)), 0);
    EXPECT_FALSE(m_store->ReplaceByKey(students, {QStringLiteral("12")}, {1, 2}).Ok());
}

// The quick search reads the typed text as each column allows: a part of a text in any case, a
// whole number, a date, and a name by its pinyin (initials, full, a surname's own reading).
TEST_P(RecordStoreTest, QuickSearchReadsTheTextAsEachColumnAllows)
{
    ASSERT_TRUE(m_store
                    ->Insert(kAttendance,
                             {{1, QStringLiteral("张梓轩"), 20, QDate(2015, 4, 1), QStringLiteral("事假"),
                               QStringLiteral("Wang")},
                              {2, QStringLiteral("曾小明"), 21, QDate(2015, 4, 2), QStringLiteral("病假"), QString()}})
                    .Ok());
    // Each typed text paired with the numbers it must find. Sorting on 学号 ascending makes the
    // expected lists exact.
    const struct
    {
        const char* typed;
        QStringList numbers;
    } cases[] = {
        {"zzx", {"20"}},      {"zhangzixuan", {"20"}}, {"zxm", {"21"}}, {"wANG", {"20"}}, {"原因3", {"3"}},
        {"2015-4-2", {"21"}}, {" 5 ", {"5"}},          {"-", {}},       {"事假", {"20"}},
    };
    for (const auto& c : cases) {
        RecordQuery query;
        query.quickText = QString::fromUtf8(c.typed);
        query.order = RecordQuery::Order {QStringLiteral("学号"), false};
        EXPECT_EQ(Numbers(Page(query, 1, 20)), c.numbers) << c.typed;
    }
    // With the class filter too.
    RecordQuery query;
    query.quickText = QStringLiteral("zxm");
    query.classNumber = 1;
    // 曾小明 is in class 2, so "zxm" combined with a class 1 filter finds nothing.
    EXPECT_EQ(Page(query, 1, 20).recordCount, 0);
}

// Names sort as the person reads them: Latin ones first, Chinese ones by pinyin; ties keep their
// stored order, in either direction, on every page.
TEST_P(RecordStoreTest, PagesSortByPinyinWithTiesInStoredOrder)
{
    ASSERT_TRUE(m_store
                    ->Insert(kAttendance,
                             {{1, QStringLiteral("张梓轩"), 20, QDate(2015, 4, 1), QString(), QString()},
                              {1, QStringLiteral("alice"), 21, QDate(2015, 4, 1), QString(), QString()},
                              {1, QStringLiteral("曾小明"), 22, QDate(2015, 4, 1), QString(), QString()},
                              {2, QStringLiteral("张梓轩"), 23, QDate(2015, 4, 2), QString(), QString()}})
                    .Ok());
    RecordQuery query;
    query.order = RecordQuery::Order {QStringLiteral("姓名"), false};
    QStringList pages;
    // Eleven records at three per page fill four pages, the last holding two, and the pages are
    // joined to check one continuous order.
    for (int page = 1; page <= 4; ++page)
        pages += Numbers(Page(query, page, 3));
    // 曾 reads ceng here (ICU), before 学 (xue).
    EXPECT_EQ(pages, (QStringList {"21", "22", "1", "2", "3", "4", "5", "6", "7", "20", "23"}));
    query.order->descending = true;
    // Descending, the 张梓轩 pair still reads 20 then 23, its stored order, followed by 7 and 6 from
    // the 学生 names.
    EXPECT_EQ(Numbers(Page(query, 1, 4)), (QStringList {"20", "23", "7", "6"}));
}

// A delete keeps the records in the semester's recycle bin, with who deleted them; restored, they
// come back at their old positions; emptied, the bin keeps nothing.
TEST_P(RecordStoreTest, DeletedRecordsWaitInTheBinAndComeBackInPlace)
{
    const QStringList key {QStringLiteral("3"), QStringLiteral("2015-3-3")};
    // The change records the deleted rows as before, and the bin's contents as recycledAfter; the
    // name passed in is kept as deletedBy.
    const Result<RecordChange> deleted = m_store->DeleteByKeyWithChange(kAttendance, key, QStringLiteral("王老师"));
    ASSERT_TRUE(deleted.Ok()) << deleted.Error().toStdString();
    ASSERT_EQ(deleted->before.size(), 1);
    const Result<QList<RecycledRecord>> bin = m_store->Recycled(kAttendance);
    ASSERT_TRUE(bin.Ok()) << bin.Error().toStdString();
    // The bin read back must equal what the change claimed. Undo later depends on the change
    // describing the bin exactly.
    EXPECT_EQ(*bin, deleted->recycledAfter);
    ASSERT_EQ(bin->size(), 1);
    EXPECT_EQ(bin->front().deletedBy, QStringLiteral("王老师"));
    EXPECT_EQ(bin->front().record, deleted->before.front());
    EXPECT_EQ(Page({}, 1, 10).recordCount, 6);

    // Restore takes bin entry ids, and returns a change whose after side equals the deleted rows.
    const Result<RecordChange> restored = m_store->Restore(kAttendance, {bin->front().id});
    ASSERT_TRUE(restored.Ok()) << restored.Error().toStdString();
    EXPECT_EQ(restored->after, deleted->before);
    EXPECT_TRUE(m_store->Recycled(kAttendance)->isEmpty());
    // The stored order is 1 to 7 again, so the restored record went back between 2 and 4, not to
    // the end.
    EXPECT_EQ(Numbers(Page({}, 1, 10)), (QStringList {"1", "2", "3", "4", "5", "6", "7"}));

    // A plain DeleteByKey also leaves the record in the bin, which is why emptying is needed
    // before the bin reads empty. EmptyRecycleBin takes no kind.
    ASSERT_EQ(*m_store->DeleteByKey(kAttendance, key), 1);
    ASSERT_TRUE(m_store->EmptyRecycleBin().Ok());
    EXPECT_TRUE(m_store->Recycled(kAttendance)->isEmpty());
    EXPECT_EQ(Page({}, 1, 10).recordCount, 6);
}

// A deleted student whose 学号 another student took meanwhile stays in the bin: two students never
// share a number, and nothing is restored.
TEST_P(RecordStoreTest, ARestoreRefusesANumberTakenMeanwhile)
{
    const QString students = QStringLiteral("学生信息");
    ASSERT_TRUE(m_store->Insert(students, {Student(3, QStringLiteral("王五"), 12)}).Ok());
    ASSERT_EQ(*m_store->DeleteByKey(students, {QStringLiteral("12")}), 1);
    // Number 12 is free after the delete, so inserting a different student with it succeeds.
    ASSERT_TRUE(m_store->Insert(students, {Student(3, QStringLiteral("赵六"), 12)}).Ok());
    const Result<QList<RecycledRecord>> bin = m_store->Recycled(students);
    ASSERT_TRUE(bin.Ok() && bin->size() == 1) << bin.Error().toStdString();

    const Result<RecordChange> restored = m_store->Restore(students, {bin->front().id});
    ASSERT_FALSE(restored.Ok());
    // The refusal names who holds the number now, and leaves the deleted record in the bin.
    EXPECT_EQ(restored.Error(), QStringLiteral("学号 12 已经是 3 班的赵六的了，没有恢复"));
    EXPECT_EQ(m_store->Recycled(students)->size(), 1);
    const Result<RecordPage> page = m_store->Page({students, {}, 1, 10});
    ASSERT_TRUE(page.Ok()) << page.Error().toStdString();
    ASSERT_EQ(page->rows.size(), 1);
    EXPECT_EQ(page->rows.front().value(1), QStringLiteral("赵六"));
}

// Changes taken back and made again put exactly their records back, the recycle bin's entries
// included; a change whose records were changed otherwise since is refused and changes nothing.
TEST_P(RecordStoreTest, ChangesAreTakenBackAndMadeAgain)
{
    // Snapshot before the three changes, to compare with after they are all taken back.
    const QList<QStringList> original = Page({}, 1, 20).rows;
    const Result<RecordChange> added = m_store->InsertWithChange(
        kAttendance, {{1, QStringLiteral("甲"), 8, QDate(2015, 3, 8), QStringLiteral("事假"), QString()}});
    const Result<RecordChange> edited = m_store->UpdateCellWithChange(
        kAttendance, {QStringLiteral("2"), QStringLiteral("2015-3-2")}, QStringLiteral("原因"), QStringLiteral("改过"));
    const Result<RecordChange> deleted = m_store->DeleteByKeyWithChange(
        kAttendance, {QStringLiteral("3"), QStringLiteral("2015-3-3")}, QStringLiteral("王老师"));
    ASSERT_TRUE(added.Ok() && edited.Ok() && deleted.Ok());
    const QList<QStringList> changed = Page({}, 1, 20).rows;
    ASSERT_NE(changed, original);

    // Taken back newest first (delete, edit, insert), so each change meets the records as it left
    // them.
    for (const RecordChange* change : {&*deleted, &*edited, &*added}) {
        const Outcome undone = m_store->Apply(*change, RecordChange::Side::Before);
        ASSERT_TRUE(undone.Ok()) << undone.Error().toStdString();
    }
    EXPECT_EQ(Page({}, 1, 20).rows, original);
    // Undoing the delete also removes its entry from the bin.
    EXPECT_TRUE(m_store->Recycled(kAttendance)->isEmpty());
    // Made again oldest first. The redone delete puts back the same bin entries its change
    // recorded.
    for (const RecordChange* change : {&*added, &*edited, &*deleted}) {
        const Outcome redone = m_store->Apply(*change, RecordChange::Side::After);
        ASSERT_TRUE(redone.Ok()) << redone.Error().toStdString();
    }
    EXPECT_EQ(Page({}, 1, 20).rows, changed);
    EXPECT_EQ(*m_store->Recycled(kAttendance), deleted->recycledAfter);

    // An edit made outside the recorded change. Afterwards the edit's before side no longer
    // matches the stored record.
    ASSERT_EQ(*m_store->UpdateCell(kAttendance, {QStringLiteral("2"), QStringLiteral("2015-3-2")},
                                   QStringLiteral("原因"), QStringLiteral("又改")),
              1);
    EXPECT_FALSE(m_store->Apply(*edited, RecordChange::Side::Before).Ok());
    // The refused Apply changed nothing. Row index 1 is number 2 (number 3 is deleted) and cell 5
    // is the reason.
    EXPECT_EQ(Page({}, 1, 20).rows.value(1).value(5), QStringLiteral("又改"));
}

// What a form offers to choose a student by: the names of a class, then the numbers of a name.
TEST_P(RecordStoreTest, StudentsAreListedByClassThenByName)
{
    const QString students = QStringLiteral("学生信息");
    ASSERT_TRUE(m_store
                    ->Insert(students,
                             {Student(3, QStringLiteral("王五"), 12), Student(3, QStringLiteral("李四"), 3),
                              Student(3, QStringLiteral("王五"), 14), Student(4, QStringLiteral("王五"), 20)})
                    .Ok());
    // Names come in stored order, one per record, so the two different students called 王五 in class
    // 3 both appear.
    EXPECT_EQ(*m_store->StudentNames(3), (QStringList {"王五", "李四", "王五"}));
    EXPECT_EQ(*m_store->StudentNames(5), QStringList());
    // The numbers of one name within one class, in stored order; 20 is in class 4 and is left out.
    EXPECT_EQ(*m_store->StudentNumbers(3, QStringLiteral("王五")), (QList<int> {12, 14}));
    EXPECT_EQ(*m_store->StudentNumbers(4, QStringLiteral("李四")), QList<int>());
}

// Thirty students alike in 班级 and 性别, paged seven at a time by a header sort on either: every
// one shows exactly once, in stored order, in either direction.
TEST_P(RecordStoreTest, PagesOfASortOnEqualValuesShowEveryRecordOnce)
{
    const QString students = QStringLiteral("学生信息");
    QList<QVariantList> rows;
    QStringList stored;
    for (int i = 0; i < 30; ++i) {
        // Numbers out of their own order, so that no other key could pass for the stored order.
        const int number = 1 + (i * 11) % 30;
        QVariantList row {3, QStringLiteral("学生%1").arg(number), number, QStringLiteral("男"), QDate(2001, 5, 6)};
        while (row.size() < 14)
            row << QString();
        rows << row;
        stored << QString::number(number);
    }
    ASSERT_TRUE(m_store->Insert(students, rows).Ok());

    for (const QString& column : {QStringLiteral("性别"), QStringLiteral("班级")}) {
        for (const bool descending : {false, true}) {
            RecordQuery query;
            query.order = RecordQuery::Order {column, descending};
            QStringList shown;
            // Five pages of seven give 35 places for 30 records, so the last page is short and no
            // record can be pushed out.
            for (int page = 1; page <= 5; ++page) {
                const Result<RecordPage> answer = m_store->Page({students, query, page, 7});
                ASSERT_TRUE(answer.Ok()) << answer.Error().toStdString();
                for (const QStringList& row : answer->rows)
                    shown << row.value(2);
            }
            // Every record ties on the sorted column, so the pages must show stored order whatever
            // the direction.
            EXPECT_EQ(shown, stored) << column.toStdString() << (descending ? " DESC" : " ASC");
        }
    }
}

TEST_P(RecordStoreTest, ClassesAreListedOnceEach)
{
    const Result<QList<int>> classes = m_store->Classes(kAttendance);
    ASSERT_TRUE(classes.Ok()) << classes.Error().toStdString();
    // Seven records span only classes 1 and 2, and each class is listed once.
    EXPECT_EQ(classes->size(), 2);
    EXPECT_TRUE(classes->contains(1) && classes->contains(2));
}

TEST_P(RecordStoreTest, AnInsertIsAllOrNothing)
{
    const Outcome refused = m_store->Insert(
        kAttendance,
        {{1, QStringLiteral("甲"), 20, QDate(2015, 4, 1), QString(), QString()},
         {QStringLiteral("不是班级"), QStringLiteral("乙"), 21, QDate(2015, 4, 1), QString(), QString()}});
    EXPECT_FALSE(refused.Ok());
    EXPECT_EQ(Page({}, 1, 10).recordCount, 7);
}

TEST_F(EmbeddedRecordStoreTest, ADatabaseThatCannotBeReadSaysWhy)
{
    {
        // A second open session on the same file while the store works; every call during this
        // block must fail.
        DbSession holder(m_path);
        ASSERT_TRUE(holder.IsOpen());
        const Result<RecordPage> held = m_store->Page({kAttendance, {}, 1, 5});
        ASSERT_FALSE(held.Ok());
        // The message starts with a fixed prefix, followed by the reason the database could not be
        // opened.
        EXPECT_TRUE(held.Error().startsWith(QStringLiteral("记录数据库无法打开："))) << held.Error().toStdString();
        EXPECT_FALSE(m_store->DeleteByKey(kAttendance, {"1", "2015-3-1"}).Ok());
        EXPECT_FALSE(m_store->StudentNames(3).Ok());
        EXPECT_FALSE(m_store->StudentNumbers(3, QStringLiteral("王五")).Ok());
    }
    // After the holder's block has ended, the file is overwritten with 4096 bytes of 'x' so it is
    // no longer a database.
    QFile damaged(m_path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    EXPECT_FALSE(m_store->Page({kAttendance, {}, 1, 5}).Ok());
    // A path with no file behind it fails as well.
    EXPECT_FALSE(EmbeddedRecordStore(PathOf(QStringLiteral("missing.mdb"))).Classes(kAttendance).Ok());
}

} // namespace

namespace {

// Amounts with 角 and 分 are stored, listed as amounts, found by the amount the grid shows, and
// mended in place; a third decimal is refused with the reason and changes nothing.
TEST_P(RecordStoreTest, FundAmountsKeepJiaoAndFen)
{
    const QString funds = QStringLiteral("收支明细");
    // The fund kind's columns are class, date, amount, type and note.
    RecordStore& store = *m_store;
    ASSERT_TRUE(store
                    .Insert(funds,
                            {{1, QDate(2015, 3, 1), 12.5, QStringLiteral("收入"), QStringLiteral("a")},
                             {1, QDate(2015, 3, 2), 888, QStringLiteral("支出"), QStringLiteral("b")}})
                    .Ok());
    const Result<RecordPage> page = store.Page({funds, {}, 1, 10});
    ASSERT_TRUE(page.Ok()) << page.Error().toStdString();
    // Amounts are shown with exactly two decimals: 12.5 becomes "12.50" and 888 becomes "888.00".
    EXPECT_EQ(page->rows.value(0), (QStringList {"1", "2015-3-1", "12.50", "收入", "a"}));
    EXPECT_EQ(page->rows.value(1), (QStringList {"1", "2015-3-2", "888.00", "支出", "b"}));

    // The fund key is date, amount and type, as texts; the amount text matches the stored 12.5.
    const QStringList key {QStringLiteral("2015-3-1"), QStringLiteral("12.50"), QStringLiteral("收入")};
    EXPECT_EQ(*store.CountByKey(funds, key), 1);
    // Three decimals are refused with a reason that mentions the two-decimal limit. The count by
    // the same key afterwards shows the record is unchanged.
    const Result<int> refused = store.UpdateCell(funds, key, QStringLiteral("金额"), QStringLiteral("1.505"));
    ASSERT_FALSE(refused.Ok());
    EXPECT_TRUE(refused.Error().contains(QStringLiteral("最多两位小数"))) << refused.Error().toStdString();
    // Surrounding spaces are trimmed. After the change the record has amount 13.05, so the old key
    // with 12.50 matches nothing.
    EXPECT_EQ(*store.UpdateCell(funds, key, QStringLiteral("金额"), QStringLiteral(" 13.05 ")), 1);
    EXPECT_EQ(store.Page({funds, {}, 1, 10})->rows.value(0).value(2), QStringLiteral("13.05"));
    EXPECT_EQ(*store.CountByKey(funds, key), 0);
}

} // namespace

namespace {

// What the today page sums up, the same on every engine for the same records: the days with
// records, the kinds' counts, the fund's balance to the 分, one day's records, the duty week.
TEST_P(RecordStoreTest, TheDaysSumsAreTheSameOnEveryEngine)
{
    ASSERT_TRUE(m_store
                    ->Insert(QStringLiteral("收支明细"),
                             {{1, QDate(2015, 3, 1), 100, QStringLiteral("收入"), QStringLiteral("班费")},
                              {1, QDate(2015, 3, 10), 12.35, QStringLiteral("支出"), QStringLiteral("文具")},
                              {2, QDate(2015, 3, 3), 0.1, QStringLiteral("收入"), QStringLiteral("捐款")},
                              {1, QDate(2015, 5, 2), 0.5, QStringLiteral("支出"), QStringLiteral("胶水")}})
                    .Ok());
    ASSERT_TRUE(m_store
                    ->Insert(QStringLiteral("值日卫生"),
                             {{1, QStringLiteral("甲"), 1, QStringLiteral("星期二"), QStringLiteral("扫地")},
                              {1, QStringLiteral("乙"), 2, QStringLiteral("星期一"), QString()},
                              {1, QStringLiteral("丙"), 3, QStringLiteral("星期二"), QStringLiteral("擦窗")}})
                    .Ok());
    // The statistics view reads the semester the store above has been writing.
    const std::unique_ptr<StatisticsStore> statistics = m_engine->StatisticsOfLastSemester();
    ASSERT_TRUE(statistics);

    // Class 1 from 3-2 to 3-6. Only days that have records appear, and class 1's records fall on
    // the 2nd, 4th and 6th, one each.
    const Result<StatisticTable> days
        = statistics->RecordsByDay(kAttendance, {1, QDate(2015, 3, 2), QDate(2015, 3, 6)});
    ASSERT_TRUE(days.Ok()) << days.Error().toStdString();
    EXPECT_EQ(days->rows,
              (QList<QVariantList> {{QDate(2015, 3, 2), 1}, {QDate(2015, 3, 4), 1}, {QDate(2015, 3, 6), 1}}));

    const Result<StatisticTable> kinds
        = statistics->RecordsPerKind({std::nullopt, QDate(2015, 3, 1), QDate(2015, 3, 31)});
    ASSERT_TRUE(kinds.Ok()) << kinds.Error().toStdString();
    // All classes in March: 7 attendance records and 3 fund records, since the 5-2 entry falls
    // outside the range. Every other kind, the duty rows included, counts 0.
    for (const QVariantList& row : kinds->rows) {
        const qint64 expected = row.value(0) == kAttendance ? 7 : row.value(0) == QStringLiteral("收支明细") ? 3 : 0;
        EXPECT_EQ(row.value(1).toLongLong(), expected) << row.value(0).toString().toStdString();
    }

    // Balances come in 分. With no class and a null date everything counts: 10000 - 1235 + 10 - 50
    // = 8725.
    EXPECT_EQ(*statistics->FundBalance(std::nullopt, QDate()), 8725);
    // Class 1 up to 3-31 leaves out the May expense: 10000 - 1235 = 8765. Class 2 up to 3-2 comes
    // before its only entry on 3-3, so 0.
    EXPECT_EQ(*statistics->FundBalance(1, QDate(2015, 3, 31)), 8765);
    EXPECT_EQ(*statistics->FundBalance(2, QDate(2015, 3, 2)), 0);

    const Result<StatisticTable> onDay = statistics->RecordsOn(
        kAttendance, QDate(2015, 3, 3), {QStringLiteral("状态"), QStringLiteral("原因")}, std::nullopt);
    ASSERT_TRUE(onDay.Ok()) << onDay.Error().toStdString();
    // Each row gives class and name, then the requested columns in the order they were asked for.
    EXPECT_EQ(onDay->rows,
              (QList<QVariantList> {{2, QStringLiteral("学生3"), QStringLiteral("病假"), QStringLiteral("原因3")}}));

    const Result<StatisticTable> week = statistics->DutyWeek(1);
    ASSERT_TRUE(week.Ok()) << week.Error().toStdString();
    // Days are listed in weekday order, not the order inserted. Each day joins its people as name
    // plus duty in full-width brackets, empty brackets when there is no duty, and ends with the
    // count.
    EXPECT_EQ(week->rows,
              (QList<QVariantList> {{QStringLiteral("星期一"), QStringLiteral("乙（）"), 1},
                                    {QStringLiteral("星期二"), QStringLiteral("甲（扫地）、丙（擦窗）"), 2}}));
}

} // namespace

namespace {

const QString kStudents = QStringLiteral("学生信息");

TEST_P(RecordStoreTest, AnExportHoldsTheRecordsAsThePageShowsThem)
{
    const QString all = m_dir.filePath(QStringLiteral("all.xlsx"));
    // An empty progress callback exports without being asked to stop; rows is the number of
    // records written.
    const RecordExchange::Result exported = m_store->Export(kAttendance, all, {});
    ASSERT_EQ(exported.outcome, RecordExchange::Result::Done) << exported.error.toStdString();
    EXPECT_EQ(exported.rows, 7);
    const QList<QStringList> rows = ReadSheet(all);
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows.front(), (QStringList {"2", "学生1", "1", "2015-3-1", "病假", "原因1"}));

    // A query's records in its order, into the older format too.
    RecordQuery query;
    query.classNumber = 1;
    query.order = RecordQuery::Order {QStringLiteral("学号"), true};
    const QString some = m_dir.filePath(QStringLiteral("some.xls"));
    // This overload takes a query, so only class 1 goes out, numbers 6, 4 and 2. The .xls file
    // must read back exactly as that page shows.
    const RecordExchange::Result selected = m_store->Export(kAttendance, query, some, {});
    ASSERT_EQ(selected.outcome, RecordExchange::Result::Done) << selected.error.toStdString();
    EXPECT_EQ(selected.rows, 3);
    EXPECT_EQ(ReadSheet(some), Page(query, 1, 10).rows);
}

TEST_P(RecordStoreTest, ImportsAndPastesAreOneStepToTakeBack)
{
    const QString path = m_dir.filePath(QStringLiteral("again.xlsx"));
    ASSERT_EQ(m_store->Export(kAttendance, path, {}).outcome, RecordExchange::Result::Done);
    // The same workbook again: the person is asked first, and may decline.
    qint64 asked = 0;
    RecordChange change;
    // The callback receives the number of incoming records identical to stored ones, and its
    // answer decides whether to go on.
    const RecordExchange::Result declined = m_store->ImportWithChange(
        kAttendance, path, {},
        [&](qint64 identical) {
            asked = identical;
            return false;
        },
        {}, change);
    EXPECT_EQ(declined.outcome, RecordExchange::Result::Cancelled);
    EXPECT_EQ(asked, 7);
    // Declining leaves the change empty and adds nothing.
    EXPECT_TRUE(change.IsEmpty());
    EXPECT_EQ(Count(kAttendance), 7);

    const RecordExchange::Result imported = m_store->ImportWithChange(
        kAttendance, path, {}, [](qint64) { return true; }, {}, change);
    ASSERT_EQ(imported.outcome, RecordExchange::Result::Done) << imported.error.toStdString();
    EXPECT_EQ(imported.rows, 7);
    // The accepted import replaces the change's contents with the 7 added records, so taking it
    // back removes exactly them.
    EXPECT_EQ(change.after.size(), 7);
    EXPECT_EQ(Count(kAttendance), 14);
    ASSERT_TRUE(m_store->Apply(change, RecordChange::Side::Before).Ok());
    EXPECT_EQ(Count(kAttendance), 7);

    const RecordExchange::SheetRows rows = RecordExchange::PastedRows(
        *FindRecordKind(kAttendance), QStringLiteral("1\t甲\t8\t2015-4-1\t事假\t\n2\t乙\t9\t2015/4/2\t病假\t发烧\n"));
    const RecordExchange::Result pasted = m_store->PasteWithChange(kAttendance, rows, {}, change);
    ASSERT_EQ(pasted.outcome, RecordExchange::Result::Done) << pasted.error.toStdString();
    EXPECT_EQ(pasted.rows, 2);
    // Two, not nine: the paste replaced what the reused change held from the import.
    ASSERT_EQ(change.after.size(), 2);
    EXPECT_EQ(
        change.after.back().values,
        (QVariantList {2, QStringLiteral("乙"), 9, QDate(2015, 4, 2), QStringLiteral("病假"), QStringLiteral("发烧")}));
    EXPECT_EQ(Count(kAttendance), 9);
    // Taking the paste back and making it again moves the count between 7 and 9.
    ASSERT_TRUE(m_store->Apply(change, RecordChange::Side::Before).Ok());
    EXPECT_EQ(Count(kAttendance), 7);
    ASSERT_TRUE(m_store->Apply(change, RecordChange::Side::After).Ok());
    EXPECT_EQ(Count(kAttendance), 9);
}

// Word for word the same on every engine, and nothing added.
TEST_P(RecordStoreTest, BadRowsAreRefusedWithTheSameMessageOnEveryEngine)
{
    ASSERT_TRUE(m_store->Insert(kStudents, {Student(1, QStringLiteral("张三"), 5)}).Ok());
    // The sheets carry the student kind's own column names as their header.
    const QStringList header = FindRecordKind(kStudents)->ColumnNames();
    struct Case
    {
        QList<QStringList> rows;
        QString error;
    };
    const std::vector<Case> cases {
        {{StudentCells("1", "李四", "6"), StudentCells("一", "王五", "7")},
         QStringLiteral("工作表“Sheet1”第 3 行 A 列（班级）的“一”不是整数，没有导入任何记录。")},
        {{StudentCells("1", "李四", "6"), StudentCells("2", "王五", "5")},
         QStringLiteral("工作表“Sheet1”第 3 行的学号 5 已经登记给了 1 班的张三，同一学期里学号不能重复，没有导入任何记"
                        "录。")},
        {{StudentCells("1", "李四", "6"), {}, StudentCells("1", "赵六", "6")},
         QStringLiteral("工作表“Sheet1”第 4 行的学号 6 与第 2 行的相同，同一学期里学号不能重复，没有导入任何记录。")},
    };
    for (const Case& bad : cases) {
        // Every case writes the same path, replacing the previous workbook.
        const QString path = WriteSheet(m_dir.filePath(QStringLiteral("bad.xlsx")), header, bad.rows);
        const RecordExchange::Result refused = m_store->Import(kStudents, path, {}, {}, {});
        EXPECT_EQ(refused.outcome, RecordExchange::Result::Failed);
        EXPECT_EQ(refused.error, bad.error);
    }
    // Only the student inserted before the imports remains. None of the refused workbooks kept
    // their valid 李四 row.
    EXPECT_EQ(Count(kStudents), 1);

    const RecordExchange::Result pasted = m_store->Paste(
        kAttendance,
        RecordExchange::PastedRows(*FindRecordKind(kAttendance),
                                   QStringLiteral("1\t甲\t8\t2015-4-1\t事假\t\n1\t乙\t9\t2015-13-45\t事假\t")),
        {});
    EXPECT_EQ(pasted.outcome, RecordExchange::Result::Failed);
    EXPECT_EQ(pasted.error, QStringLiteral("粘贴的内容第 2 行 D 列（日期）的“2015-13-45”不是日期，没有粘贴任何记录。"));
    EXPECT_EQ(Count(kAttendance), 7);
}

TEST_P(RecordStoreTest, ACancelMidwayAddsOrWritesNothing)
{
    QList<QStringList> rows;
    for (int i = 0; i < 1000; ++i)
        rows << QStringList {"1", "学生", QString::number(100 + i), "2015-4-1", "病假", QString()};
    const QString path
        = WriteSheet(m_dir.filePath(QStringLiteral("many.xlsx")), FindRecordKind(kAttendance)->ColumnNames(), rows);
    qint64 reached = 0;
    // The first argument is the count done so far. Returning false asks for a stop, which happens
    // once 500 are done.
    const auto stopAt500 = [&](qint64 done, qint64) {
        reached = done;
        return done < 500;
    };
    EXPECT_EQ(m_store->Import(kAttendance, path, stopAt500, {}, {}).outcome, RecordExchange::Result::Cancelled);
    // The stop comes somewhere between 500 and 999 rows done. Whatever was read by then is not
    // kept.
    EXPECT_GE(reached, 500);
    EXPECT_LT(reached, 1000);
    EXPECT_EQ(Count(kAttendance), 7);

    // A full import now succeeds, so the export below has 1007 records to write.
    ASSERT_EQ(m_store->Import(kAttendance, path, {}, {}, {}).outcome, RecordExchange::Result::Done);
    const QString exported = m_dir.filePath(QStringLiteral("stopped.xlsx"));
    reached = 0;
    EXPECT_EQ(m_store->Export(kAttendance, exported, stopAt500).outcome, RecordExchange::Result::Cancelled);
    EXPECT_GE(reached, 500);
    // A cancelled export leaves no file behind.
    EXPECT_FALSE(QFile::exists(exported));
}

} // namespace
