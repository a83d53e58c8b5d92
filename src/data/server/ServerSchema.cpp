#include "ServerSchema.h"

#include "RecordKinds.h"
#include "ServerConnection.h"
#include "ServerStatement.h"
#include "ServerTransaction.h"

#include <QFile>

// Outside any namespace: the macro declares the resource's initialiser where it stands.
static void InitialiseSchemaResource()
{
    Q_INIT_RESOURCE(schema);
}

namespace {

// The records' class column: what row-level security decides by.
const QString kClassColumn = QStringLiteral("班级");

bool RunScript(ServerConnection& connection, const QString& name)
{
    InitialiseSchemaResource();
    QFile file(QStringLiteral(":/server-schema/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        connection.SetLastError(ServerError::Client(QStringLiteral("程序里缺少数据库结构文件 %1").arg(name)));
        return false;
    }
    return connection.ExecuteScript(QString::fromUtf8(file.readAll()));
}

QString ServerType(ColumnType type)
{
    switch (type) {
    case ColumnType::Integer:
        return QStringLiteral("integer");
    // The first schema kept whole 元; step 3 makes amounts exact decimals (WidenAmounts). Step 1
    // stays as it was released.
    case ColumnType::Amount:
        return QStringLiteral("integer");
    case ColumnType::Date:
        return QStringLiteral("date");
    case ColumnType::Text:
        break;
    }
    return QStringLiteral("text");
}

// The twelve record tables, from the table of record kinds.
bool CreateRecordTables(ServerConnection& connection)
{
    for (const RecordKind& kind : RecordKinds()) {
        ServerStatement statement(QStringLiteral("SELECT lumora.create_record_table("));
        statement << statement.Bind(kind.name) << QStringLiteral(", ARRAY[");
        QStringList names, types;
        for (const RecordColumn& column : kind.columns)
            names << statement.Bind(column.name);
        statement << names.join(u',') << QStringLiteral("]::text[], ARRAY[");
        for (const RecordColumn& column : kind.columns)
            types << statement.Bind(ServerType(column.type));
        statement << types.join(u',') << QStringLiteral("]::text[], ") << statement.Bind(kClassColumn)
                  << QStringLiteral(")");
        if (!connection.Execute(statement))
            return false;
    }
    return true;
}

// Amounts in 元 with 角 and 分: numeric(14,2) holds them exactly (a binary fraction would not),
// up to a trillion 元. Whole 元 stored before convert as they are.
bool WidenAmounts(ServerConnection& connection)
{
    for (const RecordKind& kind : RecordKinds()) {
        for (const RecordColumn& column : kind.columns) {
            if (column.type != ColumnType::Amount)
                continue;
            if (!connection.Execute(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE numeric(14,2)")
                                        .arg(RecordTable(kind), QuoteIdentifier(column.name))))
                return false;
        }
    }
    return true;
}

// The unique column of each kind that has one: refused on the server when another record of the
// semester holds the value, whichever class it is in.
bool GuardUniqueColumns(ServerConnection& connection)
{
    if (!RunScript(connection, QStringLiteral("8-unique-values.sql")))
        return false;
    for (const RecordKind& kind : RecordKinds()) {
        if (kind.uniqueColumn.isEmpty())
            continue;
        if (!connection.Execute(QStringLiteral("SELECT lumora.add_unique_guard($1, $2, $3)"),
                                {kind.name, kind.uniqueColumn, ServerType(kind.FindColumn(kind.uniqueColumn)->type)}))
            return false;
    }
    return true;
}

std::vector<SchemaStep> MakeSteps()
{
    return {
        {1, QStringLiteral("学期、班级、账号、权限和十二种记录"),
         [](ServerConnection& connection) {
             return RunScript(connection, QStringLiteral("1-foundation.sql")) && CreateRecordTables(connection);
         }},
        {2, QStringLiteral("每位老师的备课笔记和课表"),
         [](ServerConnection& connection) { return RunScript(connection, QStringLiteral("2-teacher-data.sql")); }},
        {3, QStringLiteral("班费金额精确到分"), WidenAmounts},
        {4, QStringLiteral("每个学期的回收站"),
         [](ServerConnection& connection) { return RunScript(connection, QStringLiteral("4-recycle-bin.sql")); }},
        {5, QStringLiteral("金额的文字按列检查"),
         [](ServerConnection& connection) { return RunScript(connection, QStringLiteral("5-amount-values.sql")); }},
        {6, QStringLiteral("老师把本机的学期上传到学校服务器"),
         [](ServerConnection& connection) { return RunScript(connection, QStringLiteral("6-upload.sql")); }},
        {7, QStringLiteral("老师们共用学校服务器上的学期"),
         [](ServerConnection& connection) { return RunScript(connection, QStringLiteral("7-shared-semesters.sql")); }},
        {8, QStringLiteral("学号在一个学期里不重复（包括老师看不到的班级）"), GuardUniqueColumns},
    };
}

} // namespace

namespace ServerSchema {

const std::vector<SchemaStep>& Steps()
{
    static const std::vector<SchemaStep> steps = MakeSteps();
    return steps;
}

int CurrentVersion()
{
    return Steps().back().version;
}

int InstalledVersion(ServerConnection& connection)
{
    ServerRows rows;
    if (!connection.Execute(QStringLiteral("SELECT to_regclass('lumora.schema_version') IS NOT NULL"), {}, &rows))
        return -1;
    if (!rows.Value(0, 0).toBool())
        return 0;
    if (!connection.Execute(QStringLiteral("SELECT coalesce(max(version), 0) FROM lumora.schema_version"), {}, &rows))
        return -1;
    return rows.Value(0, 0).toInt();
}

bool Upgrade(ServerConnection& connection, const std::vector<SchemaStep>& steps)
{
    for (const SchemaStep& step : steps) {
        ServerTransaction transaction(connection);
        if (!transaction.IsActive())
            return false;
        // One upgrader at a time; the version is read again once the lock is held.
        if (!connection.Execute(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('lumora schema upgrade'))")))
            return false;
        const int installed = InstalledVersion(connection);
        if (installed < 0)
            return false;
        if (step.version <= installed)
            continue;
        if (step.version != installed + 1) {
            connection.SetLastError(ServerError::Client(
                QStringLiteral("数据库结构是第 %1 版，缺少第 %2 版的升级步骤").arg(installed).arg(installed + 1)));
            return false;
        }
        if (!step.apply(connection))
            return false;
        if (!connection.Execute(QStringLiteral("INSERT INTO lumora.schema_version (version) VALUES ($1)"),
                                {step.version}))
            return false;
        if (!transaction.Commit())
            return false;
    }
    return true;
}

} // namespace ServerSchema
