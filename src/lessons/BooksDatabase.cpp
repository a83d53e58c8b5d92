/*
 * Keeps textbook systems, their chapter trees and per-chapter notes in one database file at a
 * fixed path. Each public method opens its own Session on that path, does its work and closes it
 * on return, so no connection outlives a call. EnsureExists creates the file with its three fixed
 * tables when it is missing. A system is both a row of 教材体系 and a table of its own, named after
 * it, that holds its tree rows. Methods that write report why they failed through an optional
 * error pointer.
 */
#include "BooksDatabase.h"

#include "DbConnection.h"
#include "DbRecordset.h"
#include "FileServices.h"
#include "Statements.h"
#include "TextbookNames.h"

#include <QFileInfo>

namespace {

// One column layout, shared by 树型框同步 and every system table, so tree rows have the same shape in
// both.
const QString kTreeColumns = QStringLiteral("项目内容 TEXT,项目索引 TEXT,图片索引 TEXT");

// One connection and one record set on a file, both closed when it goes.
class Session
{
public:
    explicit Session(const QString& path)
    {
        // A failed open is kept, not thrown: every later Query or Run then answers false, and
        // Error gives the connection's reason.
        m_open = m_connection.OpenDatabaseFile(path, QString(), false);
        m_records.Bind(m_connection);
        if (!m_open)
            m_error = m_connection.LastErrorText();
    }
    ~Session()
    {
        // The record set is closed before the connection it is bound to.
        m_records.Close();
        m_connection.Close();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool IsOpen() const { return m_open; }
    DbRecordset& Records() { return m_records; }
    const QString& Error() const { return m_error; }

    // Opens a query; answers whether it gives rows.
    bool Query(const QString& statement, const QVariantList& values = {})
    {
        return m_open && m_records.Open(statement, values);
    }
    // Runs a statement that gives no rows; answers whether it succeeded, keeping the reason.
    bool Run(const QString& statement, const QVariantList& values = {})
    {
        if (!m_open)
            return false;
        // The open's own result is not used; success is judged by whether the connection has an
        // error text afterwards.
        m_records.Open(statement, values);
        m_error = m_connection.LastErrorText();
        return m_error.isEmpty();
    }
    // Runs the steps in one transaction: all of them or none.
    template <typename Steps> bool InTransaction(Steps steps)
    {
        if (!m_open)
            return false;
        if (m_connection.BeginTransaction() != 1) {
            m_error = m_connection.LastErrorText();
            return false;
        }
        // If a step fails, its error is kept rather than replaced by the connection's later text,
        // and the rollback undoes every step already run.
        if (steps() && m_connection.CommitTransaction())
            return true;
        if (m_error.isEmpty())
            m_error = m_connection.LastErrorText();
        m_connection.RollbackTransaction();
        return false;
    }

private:
    DbConnection m_connection;
    DbRecordset m_records;
    QString m_error;
    bool m_open = false;
};

// Callers may pass a null pointer when they do not want the reason.
void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString NoSystemTable(const QString& system)
{
    return QStringLiteral("“%1”不是一个教材体系").arg(system);
}

} // namespace

BooksDatabase::BooksDatabase(QString path)
    : m_path(std::move(path))
{
}

bool BooksDatabase::EnsureExists(QString* error) const
{
    // An existing file is taken as it is; its tables are not checked.
    if (QFileInfo::exists(m_path))
        return true;
    FileServices::CreateDirectoryPath(QFileInfo(m_path).absolutePath());
    QString reason;
    const bool built = BuildDatabaseFile(
        m_path, QString(),
        [](DbConnection& connection, QString& failure) {
            for (const QString& create :
                 {QStringLiteral("create table 树型框同步(") + kTreeColumns + u')',
                  QStringLiteral("create table 配套说明(项目内容 TEXT,内容简介 TEXT,教学反思 TEXT,"
                                 "课程资源 TEXT)"),
                  QStringLiteral("create table 教材体系(项目内容 TEXT)")}) {
                if (!connection.Execute(create)) {
                    failure = connection.LastErrorText();
                    return false;
                }
            }
            return true;
        },
        reason);
    if (!built)
        SetError(error, reason);
    return built;
}

QStringList BooksDatabase::Systems() const
{
    QStringList names;
    Session session(m_path);
    if (session.Query(QStringLiteral("select * from 教材体系 order by _rowid_"))) {
        // The list is empty when the query fails, such as when the table is missing.
        for (DbRecordset& records = session.Records(); !records.AtEof(); records.MoveNext())
            names << records.GetText("项目内容");
    }
    return names;
}

bool BooksDatabase::HasSystem(const QString& name) const
{
    Session session(m_path);
    return session.Query(QStringLiteral("select * from 教材体系 where 项目内容 = ?"), {name})
        && session.Records().RecordCount() > 0;
}

bool BooksDatabase::CreateSystem(const QString& name, QString* error) const
{
    // The name is placed into SQL text as a table name, so it must pass this check before
    // Bracketed is used.
    if (!TextbookNames::IsSystemTableName(name)) {
        SetError(error, NoSystemTable(name));
        return false;
    }
    const QString table = Bracketed(name);
    Session session(m_path);
    // Listing the name, replacing any table of that name and writing its root row happen together
    // or not at all. The root row carries the system's name, parent index "-1" and image "0".
    const bool created = session.InTransaction([&] {
        return session.Run(QStringLiteral("insert into 教材体系 (项目内容) values (?)"), {name})
            && session.Run(QStringLiteral("drop table if exists ") + table)
            && session.Run(QStringLiteral("create table %1 (%2)").arg(table, kTreeColumns))
            && session.Run(QStringLiteral("insert into %1 (项目内容,项目索引,图片索引) values (?,?,?)").arg(table),
                           {name, QStringLiteral("-1"), QStringLiteral("0")});
    });
    if (!created)
        SetError(error, session.Error());
    return created;
}

std::vector<TreeRow> BooksDatabase::LoadTree(const QString& system) const
{
    std::vector<TreeRow> rows;
    if (!TextbookNames::IsSystemTableName(system))
        return rows;
    Session session(m_path);
    // The table has no ordering column: rows come back in the order they were written.
    if (session.Query(QStringLiteral("select * from %1 order by _rowid_").arg(Bracketed(system)))) {
        for (DbRecordset& records = session.Records(); !records.AtEof(); records.MoveNext()) {
            TreeRow row;
            row.text = records.GetText("项目内容");
            bool isNumber = false;
            // A parent index that is not a number becomes -1, so "3" gives 3 but "" gives -1. An
            // unreadable image number becomes 0, as toInt returns 0 on failure.
            row.parentIndex = records.GetText("项目索引").trimmed().toInt(&isNumber);
            if (!isNumber)
                row.parentIndex = -1;
            row.image = records.GetText("图片索引").trimmed().toInt();
            rows.push_back(row);
        }
    }
    return rows;
}

bool BooksDatabase::SaveTree(const QString& system, const std::vector<TreeRow>& rows, QString* error) const
{
    if (!TextbookNames::IsSystemTableName(system)) {
        SetError(error, NoSystemTable(system));
        return false;
    }
    const QString table = Bracketed(system);
    Session session(m_path);
    // All old rows are deleted and the given rows are written in vector order, which LoadTree
    // later reads back by rowid. The transaction keeps the old tree if any insert fails.
    const bool saved = session.InTransaction([&] {
        if (!session.Run(QStringLiteral("delete * from ") + table))
            return false;
        const QString insert = QStringLiteral("insert into %1 (项目内容,项目索引,图片索引) values (?,?,?)").arg(table);
        for (const TreeRow& row : rows) {
            if (!session.Run(insert, {row.text, QString::number(row.parentIndex), QString::number(row.image)}))
                return false;
        }
        return true;
    });
    if (!saved)
        SetError(error, session.Error());
    return saved;
}

bool BooksDatabase::ClearSyncTable() const
{
    Session session(m_path);
    return session.Run(QStringLiteral("delete * from 树型框同步"));
}

std::optional<ChapterNotes> BooksDatabase::Notes(const QString& chapter) const
{
    Session session(m_path);
    // Only the first matching row is read. A failed query and a missing chapter both give nothing.
    if (!session.Query(QStringLiteral("select * from 配套说明 where 项目内容 = ?"), {chapter})
        || session.Records().RecordCount() == 0)
        return std::nullopt;
    return ChapterNotes {session.Records().GetText("内容简介"), session.Records().GetText("教学反思")};
}

bool BooksDatabase::SaveNote(const QString& chapter, Note note, const ChapterNotes& typed, QString* error) const
{
    Session session(m_path);
    bool saved = false;
    // A failed query falls through to the insert branch.
    if (session.Query(QStringLiteral("select * from 配套说明 where 项目内容 = ?"), {chapter})
        && session.Records().RecordCount() > 0) {
        // Run reopens the same record set, so the query's rows are closed first.
        session.Records().Close();
        // Only the chosen column is updated, so the other note already stored for the chapter is
        // left unchanged.
        saved = note == Note::Summary
            ? session.Run(QStringLiteral("update 配套说明 set 内容简介 = ? where 项目内容 = ?"),
                          {typed.summary, chapter})
            : session.Run(QStringLiteral("update 配套说明 set 教学反思 = ? where 项目内容 = ?"),
                          {typed.reflection, chapter});
    } else {
        session.Records().Close();
        // A new chapter gets both typed notes and an empty 课程资源.
        saved
            = session.Run(QStringLiteral("insert into 配套说明 (项目内容,内容简介,教学反思,课程资源) values (?,?,?,?)"),
                          {chapter, typed.summary, typed.reflection, QString()});
    }
    if (!saved)
        SetError(error, session.Error());
    return saved;
}
