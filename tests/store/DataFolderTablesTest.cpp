/*
 * Checks that DataFolderTables creates each data-folder file with exactly its expected tables,
 * that the user file is keyed and seeded with an administrator row, and that an existing file is
 * left as it is. It also checks that RecordCounts reports one count per record kind. Table names
 * are read back through FileServices::ListTables and compared as sorted lists.
 */
#include "DataFolderTables.h"

#include "RecordCounts.h"
#include "RecordKinds.h"
#include "StoreTest.h"

#include <QFile>

#include <functional>

namespace {

class DataFolderTablesTest : public StoreTest
{
protected:
    static QStringList Tables(const QString& path, const QString& password = {})
    {
        QStringList tables;
        // The file is opened as keyed only when a password is given. The list is sorted so
        // comparisons do not depend on the order tables are listed in.
        EXPECT_TRUE(FileServices::ListTables(path, password, !password.isEmpty(), tables));
        tables.sort();
        return tables;
    }
};

TEST_F(DataFolderTablesTest, EachFileIsMadeWithItsTables)
{
    QStringList recordTables;
    // The record file must hold one table per entry of RecordKinds(), so the expected list is
    // built from that table rather than written out.
    for (const RecordKind& kind : RecordKinds())
        recordTables << kind.name;
    recordTables.sort();
    const struct
    {
        std::function<Outcome(const QString&)> create;
        QStringList tables;
    } files[] = {
        {DataFolderTables::CreateTermDatabase, {QStringLiteral("学期信息")}},
        {DataFolderTables::CreateRecordDatabase, recordTables},
        {DataFolderTables::CreateTimetableDatabase,
         {QStringLiteral("个人课表"), QStringLiteral("参数设定"), QStringLiteral("班级课表")}},
        {DataFolderTables::CreatePermissionDatabase, {QStringLiteral("管理员")}},
        {DataFolderTables::CreateTavloDatabase,
         {QStringLiteral("个人课表"), QStringLiteral("个人课表参数"), QStringLiteral("班级课表"),
          QStringLiteral("班级课表参数")}},
    };
    int index = 0;
    for (const auto& file : files) {
        // Each file gets its own name, 0.mdb to 4.mdb, so no creator meets a file an earlier one
        // made.
        const QString path = PathOf(QStringLiteral("%1.mdb").arg(index++));
        const Outcome created = file.create(path);
        ASSERT_TRUE(created.Ok()) << created.Error().toStdString();
        QStringList expected = file.tables;
        expected.sort();
        EXPECT_EQ(Tables(path), expected);
    }
}

TEST_F(DataFolderTablesTest, TheUserDatabaseIsKeyedAndHoldsTheAdministrator)
{
    const QString path = PathOf(QStringLiteral("user.mdb"));
    // The key holds an apostrophe, so this covers a key with a quote character. The stored
    // password value is passed in to be written as given.
    ASSERT_TRUE(
        DataFolderTables::CreateUserDatabase(path, QStringLiteral("k'ey"), QStringLiteral("$stored"), QDate(2024, 3, 1))
            .Ok());
    QStringList tables;
    // Listing without a key must fail, which shows the file really is keyed.
    EXPECT_FALSE(FileServices::ListTables(path, QString(), false, tables));
    DbSession session(path, QStringLiteral("k'ey"));
    DbRecordset rows;
    ASSERT_TRUE(session.Query(rows, QStringLiteral("select * from 用户列表")).Ok());
    ASSERT_FALSE(rows.AtEof());
    // Only the first three columns are checked: the group, the name ADMIN and the password value,
    // unchanged.
    EXPECT_EQ((QStringList {rows.GetText(0), rows.GetText(1), rows.GetText(2)}),
              (QStringList {QStringLiteral("管理员"), QStringLiteral("ADMIN"), QStringLiteral("$stored")}));
}

TEST_F(DataFolderTablesTest, AnExistingFileIsNeverAltered)
{
    const QString path = NewDatabase(QStringLiteral("term.mdb"), {QStringLiteral("create table 别的 (a TEXT)")});
    // Creating over an existing file reports success but adds no table.
    ASSERT_TRUE(DataFolderTables::CreateTermDatabase(path).Ok());
    EXPECT_EQ(Tables(path), QStringList {QStringLiteral("别的")});
}

TEST_F(DataFolderTablesTest, RecordsAreCountedPerKindAndUnreadableOnesAreUnknown)
{
    const QString path = PathOf(QStringLiteral("default.mdb"));
    ASSERT_TRUE(DataFolderTables::CreateRecordDatabase(path).Ok());
    {
        DbSession session(path);
        ASSERT_TRUE(session.Run(QStringLiteral("insert into 考勤管理 (班级) values (1)")).Ok());
        ASSERT_TRUE(session.Run(QStringLiteral("insert into 考勤管理 (班级) values (2)")).Ok());
        // Dropping the table makes that kind unreadable. RecordCounts reports that as -1, distinct
        // from the 0 of an empty table.
        ASSERT_TRUE(session.Run(QStringLiteral("drop table if exists 学生信息")).Ok());
    }
    const std::vector<int> counts = RecordCounts(path);
    ASSERT_EQ(counts.size(), RecordKinds().size());
    for (size_t i = 0; i < counts.size(); ++i) {
        const QString& kind = RecordKinds()[i].name;
        EXPECT_EQ(counts[i], kind == u"考勤管理" ? 2 : kind == u"学生信息" ? -1 : 0) << kind.toStdString();
    }
    // A file that does not exist still gives one entry per kind, each -1.
    EXPECT_EQ(RecordCounts(PathOf(QStringLiteral("missing.mdb"))), std::vector<int>(RecordKinds().size(), -1));
}

} // namespace
