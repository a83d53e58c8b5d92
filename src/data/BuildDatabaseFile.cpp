#include "BuildDatabaseFile.h"

#include "DbSession.h"
#include "DbTransaction.h"
#include "FileServices.h"

#include <QFile>

#include <cstdio>

namespace {

// A database file together with the engine's journal beside it: a journal left by a build that
// was cut short would otherwise be played back into the next file built under that name.
void RemoveWithJournal(const QString& path)
{
    // Either may be absent; what stays behind is removed again before the next build.
    QFile::remove(path + QStringLiteral("-journal"));
    QFile::remove(path);
}

Outcome Fill(const QString& building, const QString& password,
             const std::function<Outcome(DbConnection& connection)>& fill)
{
    DbSession session(building);
    if (!session.IsOpen())
        return session.Opened();
    {
        // One transaction: the file is written out once, not once per statement.
        DbTransaction transaction(session.Connection());
        if (!transaction.Begun())
            return transaction.Begun();
        if (Outcome filled = fill(session.Connection()); !filled)
            return filled;
        if (Outcome committed = transaction.Commit(); !committed)
            return committed;
    }
    if (password.isEmpty())
        return {};
    // Quoted rather than bracketed: a bracket cannot hold a "]" of the password.
    QString quoted = password;
    quoted.replace(u'\'', QStringLiteral("''"));
    if (!session.Connection().Execute(QStringLiteral("ALTER DATABASE PASSWORD '%1' []").arg(quoted)))
        return Failure {session.Connection().LastErrorText()};
    return {};
}

} // namespace

Outcome BuildDatabaseFile(const QString& path, const QString& password,
                          const std::function<Outcome(DbConnection& connection)>& fill)
{
    // Built under a name of the same kind, so that the engine opens it.
    const QString building = path + QStringLiteral(".building.mdb");
    RemoveWithJournal(building);
    QString error;
    if (!FileServices::CreateBlankDatabase(building, &error))
        return Failure {error};
    // A keyed file holds what must stay private (the accounts): its owner's alone before anything
    // is written into it. Keying keeps the mode, and so does the rename.
    if (!password.isEmpty() && !FileServices::RestrictToOwner(building, &error)) {
        RemoveWithJournal(building);
        return Failure {error};
    }
    Outcome built = Fill(building, password, fill);
    if (built && std::rename(QFile::encodeName(building).constData(), QFile::encodeName(path).constData()) != 0)
        built = Failure {QStringLiteral("无法把数据库文件放到“%1”").arg(path)};
    if (!built)
        RemoveWithJournal(building);
    return built;
}
