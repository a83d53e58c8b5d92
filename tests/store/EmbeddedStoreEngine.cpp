/*
 * Supplies the embedded engine for the parameterized store suites. Each New call creates a fresh
 * database file holding the tables its store needs and returns a store over it. All files live in
 * one temporary folder owned by the engine and removed with it. The statistics store reuses the
 * record file of the last NewSemester call, and KeepsOnlyTheStoredForm reads the user file of the
 * last NewAccounts call, so each must follow its partner.
 */
#include "EmbeddedAccountStore.h"
#include "EmbeddedPermissionStore.h"
#include "EmbeddedRecordStore.h"
#include "EmbeddedSemesterCatalog.h"
#include "EmbeddedStatisticsStore.h"
#include "PasswordHash.h"
#include "PermissionTable.h"
#include "RecordKinds.h"
#include "SqlName.h"
#include "StoreEngine.h"
#include "StoreTest.h"

namespace {

// Database files in a folder of its own, as a teacher's data folder holds them.
class EmbeddedStoreEngine : public StoreEngine
{
public:
    std::unique_ptr<RecordStore> NewSemester() override
    {
        QStringList tables;
        // The record file gets one table for each record kind, made by that kind's own create
        // statement.
        for (const RecordKind& kind : RecordKinds())
            tables << kind.CreateStatement();
        m_recordDatabase = NewDatabase(QStringLiteral("default.mdb"), tables);
        return std::make_unique<EmbeddedRecordStore>(m_recordDatabase);
    }

    std::unique_ptr<StatisticsStore> StatisticsOfLastSemester() override
    {
        // Reads the file the last NewSemester made. Before any NewSemester call the path is empty.
        return std::make_unique<EmbeddedStatisticsStore>(m_recordDatabase);
    }

    std::unique_ptr<PermissionStore> NewPermissions(const QString& group) override
    {
        // The table is named after the group through SqlName, with the columns PermissionTable
        // defines.
        const QString path
            = NewDatabase(QStringLiteral("permission.mdb"),
                          {QStringLiteral("create table %1 (%2)")
                               .arg(SqlName::Known(group).InStatement(), PermissionTable::ColumnDefinitions())});
        return std::make_unique<EmbeddedPermissionStore>(path);
    }

    std::unique_ptr<SemesterCatalog> NewCatalog() override
    {
        return std::make_unique<EmbeddedSemesterCatalog>(
            NewDatabase(QStringLiteral("term.mdb"),
                        {QStringLiteral("create table 学期信息 (班级 INTEGER,学期名称 TEXT,班主任 TEXT,开始日期 DATE,"
                                        "结束日期 DATE,周数 INTEGER)")}));
    }

    std::unique_ptr<AccountStore> NewAccounts() override
    {
        m_userDatabase = NewDatabase(
            QStringLiteral("user.mdb"),
            {QStringLiteral("create table 用户列表 (用户组 TEXT,用户名 TEXT,密码 TEXT,最后登录时间 TEXT)")}, kKey);
        return std::make_unique<EmbeddedAccountStore>(m_userDatabase, kKey);
    }

    bool KeepsOnlyTheStoredForm(const QString& account) override
    {
        DbSession session(m_userDatabase, kKey);
        DbRecordset records;
        EXPECT_TRUE(
            session.Query(records, QStringLiteral("select 密码 from 用户列表 where 用户名 = ?"), {account}).Ok());
        // False when no row has that name, so an account missing from the file never counts as
        // kept in stored form.
        return !records.AtEof() && PasswordHash::IsStoredForm(records.GetText(0));
    }

private:
    QString NewDatabase(const QString& name, const QStringList& statements, const QString& password = {})
    {
        // A running counter prefixes every name, so two files of one name never collide. For
        // example, the first call makes 1-default.mdb and a later NewAccounts makes 2-user.mdb.
        const QString path = m_dir.filePath(QStringLiteral("%1-%2").arg(++m_made).arg(name));
        EXPECT_TRUE(FileServices::CreateBlankDatabase(path));
        // The key is set through an unkeyed session first. The file is then reopened with the key
        // to run the statements. An empty password leaves the file unkeyed.
        if (!password.isEmpty()) {
            DbSession session(path);
            EXPECT_TRUE(session.Connection().Execute(QStringLiteral("ALTER DATABASE PASSWORD '%1' []").arg(password)));
        }
        DbSession session(path, password);
        for (const QString& statement : statements) {
            const Outcome ran = session.Run(statement);
            EXPECT_TRUE(ran.Ok()) << statement.toStdString() << ": " << ran.Error().toStdString();
        }
        return path;
    }

    static inline const QString kKey = QStringLiteral("wqx");

    QTemporaryDir m_dir;
    int m_made = 0;
    QString m_userDatabase;
    QString m_recordDatabase;
};

} // namespace

std::unique_ptr<StoreEngine> MakeEmbeddedEngine()
{
    return std::make_unique<EmbeddedStoreEngine>();
}
