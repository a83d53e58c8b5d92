#include "Statements.h"

#include "DbConnection.h"
#include "DbRecordset.h"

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
