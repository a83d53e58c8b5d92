/*
 * Reads and writes books.mdb, opening a fresh DbSession on m_path inside each method. A system
 * name is checked with TextbookNames::IsSystemTableName before SqlName::Known makes it a table
 * name in a statement. Writes of several statements run in one InTransaction, so a failure leaves
 * the earlier ones undone. Writers return false and put the reason through an optional error
 * pointer. Readers return an empty list, no rows or no notes when a query fails. EnsureExists
 * creates the file that the other methods query.
 */
#include "BooksDatabase.h"

#include "BuildDatabaseFile.h"
#include "DbConnection.h"
#include "DbRecordset.h"
#include "DbSession.h"
#include "DbTransaction.h"
#include "FileServices.h"
#include "SqlName.h"
#include "TextbookNames.h"

#include <QFileInfo>

namespace {

// The column list shared by 树型框同步 and every system's tree table, so they all have the same shape;
// every value is stored as text.
const QString kTreeColumns = QStringLiteral("项目内容 TEXT,项目索引 TEXT,图片索引 TEXT");

// A null pointer means the caller does not want the reason.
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
    // An existing file is accepted as it is; its tables are not checked.
    if (QFileInfo::exists(m_path))
        return true;
    // A folder that cannot be made fails the build below, which says why.
    (void)FileServices::CreateDirectoryPath(QFileInfo(m_path).absolutePath());
    // Built without a password; the first table that cannot be created stops the build with the
    // connection's error text.
    const Outcome built = BuildDatabaseFile(m_path, QString(), [](DbConnection& connection) -> Outcome {
        for (const QString& create :
             {QStringLiteral("create table 树型框同步(") + kTreeColumns + u')',
              QStringLiteral("create table 配套说明(项目内容 TEXT,内容简介 TEXT,教学反思 TEXT,课程资源 TEXT)"),
              QStringLiteral("create table 教材体系(项目内容 TEXT)")}) {
            if (!connection.Execute(create))
                return Failure {connection.LastErrorText()};
        }
        return {};
    });
    if (!built)
        SetError(error, built.Error());
    return built.Ok();
}

QStringList BooksDatabase::Systems() const
{
    QStringList names;
    DbSession session(m_path);
    DbRecordset records;
    // _rowid_ gives the order the rows were written.
    if (session.Query(records, QStringLiteral("select * from 教材体系 order by _rowid_"))) {
        while (!records.AtEof()) {
            names << records.GetText("项目内容");
            if (!records.MoveNext())
                break; // the list shows what could be read, as when the query itself fails
        }
    }
    return names;
}

bool BooksDatabase::HasSystem(const QString& name) const
{
    DbSession session(m_path);
    DbRecordset records;
    // A failed query counts the same as a missing system.
    return session.Query(records, QStringLiteral("select * from 教材体系 where 项目内容 = ?"), {name}).Ok()
        && records.RecordCount() > 0;
}

bool BooksDatabase::CreateSystem(const QString& name, QString* error) const
{
    if (!TextbookNames::IsSystemTableName(name)) {
        SetError(error, NoSystemTable(name));
        return false;
    }
    // Reached only after the check above, so the name is known to be a system table name.
    const QString table = SqlName::Known(name).InStatement();
    DbSession session(m_path);
    const Outcome created = session.InTransaction([&]() -> Outcome {
        // In order: register the name, drop any table left under that name, create it fresh, and
        // write the title row with parent -1 and image 0. Inside the transaction, a failure at any
        // step also undoes the registration.
        for (const auto& [statement, values] : std::initializer_list<std::pair<QString, QVariantList>> {
                 {QStringLiteral("insert into 教材体系 (项目内容) values (?)"), {name}},
                 {QStringLiteral("drop table if exists ") + table, {}},
                 {QStringLiteral("create table %1 (%2)").arg(table, kTreeColumns), {}},
                 {QStringLiteral("insert into %1 (项目内容,项目索引,图片索引) values (?,?,?)").arg(table),
                  {name, QStringLiteral("-1"), QStringLiteral("0")}},
             }) {
            if (Outcome ran = session.Run(statement, values); !ran)
                return ran;
        }
        return {};
    });
    if (!created)
        SetError(error, created.Error());
    return created.Ok();
}

std::vector<TreeRow> BooksDatabase::LoadTree(const QString& system) const
{
    std::vector<TreeRow> rows;
    if (!TextbookNames::IsSystemTableName(system))
        return rows;
    DbSession session(m_path);
    DbRecordset records;
    // The table has no ordering column: rows come back in the order they were written.
    if (session.Query(records,
                      QStringLiteral("select * from %1 order by _rowid_").arg(SqlName::Known(system).InStatement()))) {
        while (!records.AtEof()) {
            TreeRow row;
            row.text = records.GetText("项目内容");
            bool isNumber = false;
            // An empty or non-numeric parent index becomes -1, a top-level item; an unreadable
            // image number becomes 0 through toInt.
            row.parentIndex = records.GetText("项目索引").trimmed().toInt(&isNumber);
            if (!isNumber)
                row.parentIndex = -1;
            row.image = records.GetText("图片索引").trimmed().toInt();
            rows.push_back(row);
            if (!records.MoveNext())
                break; // the tree shows what could be read, as when the query itself fails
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
    const QString table = SqlName::Known(system).InStatement();
    DbSession session(m_path);
    const Outcome saved = session.InTransaction([&]() -> Outcome {
        // Deletes all rows and writes them back in vector order, so each row's tree index is its
        // position in rows. A missing table fails the delete, and the whole save is refused.
        if (Outcome emptied = session.Run(QStringLiteral("delete * from ") + table); !emptied)
            return emptied;
        const QString insert = QStringLiteral("insert into %1 (项目内容,项目索引,图片索引) values (?,?,?)").arg(table);
        for (const TreeRow& row : rows) {
            if (Outcome ran
                = session.Run(insert, {row.text, QString::number(row.parentIndex), QString::number(row.image)});
                !ran)
                return ran;
        }
        return {};
    });
    if (!saved)
        SetError(error, saved.Error());
    return saved.Ok();
}

bool BooksDatabase::ClearSyncTable() const
{
    DbSession session(m_path);
    // A failure is reported only as false, with no reason.
    return session.Run(QStringLiteral("delete * from 树型框同步")).Ok();
}

std::optional<ChapterNotes> BooksDatabase::Notes(const QString& chapter) const
{
    DbSession session(m_path);
    DbRecordset records;
    // A failed query and a missing row both give nothing; the notes are read from the first
    // matching row.
    if (!session.Query(records, QStringLiteral("select * from 配套说明 where 项目内容 = ?"), {chapter})
        || records.RecordCount() == 0)
        return std::nullopt;
    return ChapterNotes {records.GetText("内容简介"), records.GetText("教学反思")};
}

bool BooksDatabase::SaveNote(const QString& chapter, Note note, const ChapterNotes& typed, QString* error) const
{
    DbSession session(m_path);
    // A failed lookup leaves found false, so a new row is inserted.
    bool found = false;
    {
        DbRecordset records;
        found = session.Query(records, QStringLiteral("select * from 配套说明 where 项目内容 = ?"), {chapter})
            && records.RecordCount() > 0;
    }
    Outcome saved;
    if (found) {
        // Only the chosen note is written; the other typed note is ignored when a row exists.
        saved = note == Note::Summary
            ? session.Run(QStringLiteral("update 配套说明 set 内容简介 = ? where 项目内容 = ?"),
                          {typed.summary, chapter})
            : session.Run(QStringLiteral("update 配套说明 set 教学反思 = ? where 项目内容 = ?"),
                          {typed.reflection, chapter});
    } else {
        // With no row, both typed notes go in at once, whichever note was chosen.
        saved
            = session.Run(QStringLiteral("insert into 配套说明 (项目内容,内容简介,教学反思,课程资源) values (?,?,?,?)"),
                          {chapter, typed.summary, typed.reflection, QString()});
    }
    if (!saved)
        SetError(error, saved.Error());
    return saved.Ok();
}
