#include "Statements.h"

#include "DbConnection.h"
#include "DbRecordset.h"
#include "FileServices.h"

#include <QFile>

#include <cstdio>

QString Bracketed(const QString& name)
{
    return u'[' + name + u']';
}

QString RunStatement(const QString& databasePath, const QString& password, const QString& statement,
                     const QVariantList& values)
{
    DbConnection connection;
    if (!connection.OpenDatabaseFile(databasePath, password, !password.isEmpty())) {
        const QString reason = connection.LastErrorText();
        return reason.isEmpty() ? QStringLiteral("无法打开数据库：%1").arg(databasePath) : reason;
    }
    DbRecordset records;
    records.Bind(connection);
    records.Open(statement, values);
    // The statement's outcome, read before closing clears it.
    const QString reason = connection.LastErrorText();
    records.Close();
    connection.Close();
    return reason;
}

bool RewriteTable(const QString& databasePath, const QString& password, const QString& table,
                  const QList<QStringList>& rows, QString& error)
{
    DbConnection connection;
    if (!connection.OpenDatabaseFile(databasePath, password, !password.isEmpty())) {
        error = connection.LastErrorText();
        if (error.isEmpty())
            error = QStringLiteral("无法打开数据库：%1").arg(databasePath);
        return false;
    }
    if (connection.BeginTransaction() < 1) {
        error = connection.LastErrorText();
        connection.Close();
        return false;
    }
    DbRecordset records;
    records.Bind(connection);
    records.Open(QStringLiteral("delete from ") + Bracketed(table));
    bool saved = connection.LastErrorText().isEmpty() && records.Open(Bracketed(table), 2);
    records.MoveLast();
    for (qsizetype row = 0; saved && row < rows.size(); ++row) {
        saved = rows[row].size() == records.FieldCount() && records.AddNew();
        for (qsizetype column = 0; saved && column < rows[row].size(); ++column)
            saved = records.SetText(static_cast<int>(column), rows[row][column]);
    }
    saved = saved && (rows.isEmpty() || records.Update());
    error = saved ? QString() : connection.LastErrorText();
    records.Close();
    if (saved && !connection.CommitTransaction()) {
        error = connection.LastErrorText();
        saved = false;
    }
    if (!saved)
        connection.RollbackTransaction();
    connection.Close();
    if (!saved && error.isEmpty())
        error = QStringLiteral("“%1”表无法写入").arg(table);
    return saved;
}

namespace {

// A database file together with the engine's journal beside it: a journal left by a build that
// was cut short would otherwise be played back into the next file built under that name.
void RemoveWithJournal(const QString& path)
{
    QFile::remove(path + QStringLiteral("-journal"));
    QFile::remove(path);
}

} // namespace

bool BuildDatabaseFile(const QString& path, const QString& password,
                       const std::function<bool(DbConnection& connection, QString& error)>& fill, QString& error)
{
    error.clear();
    // Built under a name of the same kind, so that the engine opens it.
    const QString building = path + QStringLiteral(".building.mdb");
    RemoveWithJournal(building);
    if (!FileServices::CreateBlankDatabase(building, &error))
        return false;
    // A keyed file holds what must stay private (the accounts): its owner's alone before anything
    // is written into it. Keying keeps the mode, and so does the rename.
    if (!password.isEmpty() && !FileServices::RestrictToOwner(building, &error)) {
        RemoveWithJournal(building);
        return false;
    }
    bool ok = true;
    {
        DbConnection connection;
        ok = connection.OpenDatabaseFile(building, QString(), false);
        if (!ok)
            error = connection.LastErrorText();
        // One transaction: the file is written out once, not once per statement.
        if (ok && connection.BeginTransaction() != 1) {
            ok = false;
            error = connection.LastErrorText();
        }
        if (ok && !fill(connection, error)) {
            ok = false;
            connection.RollbackTransaction();
        }
        if (ok && !connection.CommitTransaction()) {
            ok = false;
            error = connection.LastErrorText();
        }
        if (ok && !password.isEmpty()) {
            // Quoted rather than bracketed: a bracket cannot hold a "]" of the password.
            QString quoted = password;
            quoted.replace(u'\'', QStringLiteral("''"));
            ok = connection.Execute(QStringLiteral("ALTER DATABASE PASSWORD '%1' []").arg(quoted));
            if (!ok)
                error = connection.LastErrorText();
        }
    }
    if (ok && std::rename(QFile::encodeName(building).constData(), QFile::encodeName(path).constData()) != 0) {
        ok = false;
        error = QStringLiteral("无法把数据库文件放到“%1”").arg(path);
    }
    if (!ok)
        RemoveWithJournal(building);
    return ok;
}
