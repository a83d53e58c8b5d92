#include "AmountColumns.h"

#include "DbRecordset.h"
#include "DbSession.h"
#include "RecordKinds.h"
#include "SqlName.h"

#include <QStringList>

#include <vector>

namespace {

// The whole-number column types the fund amounts were kept in (adSmallInt, adInteger,
// adUnsignedTinyInt).
bool IsWholeNumberType(int typeCode)
{
    return typeCode == 2 || typeCode == 3 || typeCode == 17;
}

// Whether the kind's table in the file keeps an amount column as whole numbers. A table of
// another shape than the kind's (a column more or less) is not rebuilt: rebuilding it would drop
// what the kind does not know of. Such a table keeps refusing 角 and 分, each time with the reason.
Result<bool> NeedsWidening(DbSession& session, const RecordKind& kind)
{
    DbRecordset records;
    if (Outcome opened
        = session.Query(records, QStringLiteral("select * from ") + SqlName::Known(kind.name).InStatement());
        !opened)
        return Failure {opened.Error()};
    if (records.FieldCount() != static_cast<int>(kind.columns.size()))
        return false;
    bool wholeNumbers = false;
    for (int field = 0; field < records.FieldCount(); ++field) {
        const RecordColumn& column = kind.columns[static_cast<size_t>(field)];
        if (records.FieldName(field) != column.name)
            return false;
        if (column.type == ColumnType::Amount && IsWholeNumberType(records.FieldType(field)))
            wholeNumbers = true;
    }
    return wholeNumbers;
}

QString ColumnList(const RecordKind& kind)
{
    QStringList names;
    for (const RecordColumn& column : kind.columns)
        names << SqlName::Known(column.name).InStatement();
    return names.join(u',');
}

// Copies every row in stored order, so that the lists show them as before.
QString CopyStatement(const QString& from, const QString& to, const RecordKind& kind)
{
    const QString columns = ColumnList(kind);
    return QStringLiteral("insert into %1 (%2) select %2 from %3 order by _rowid_")
        .arg(SqlName::Known(to).InStatement(), columns, SqlName::Known(from).InStatement());
}

} // namespace

namespace AmountColumns {

Outcome Widen(const QString& databasePath, const StepDone& stepDone)
{
    DbSession session(databasePath);
    if (!session.IsOpen())
        return session.Opened();
    std::vector<const RecordKind*> kinds;
    for (const RecordKind& kind : RecordKinds()) {
        bool hasAmount = false;
        for (const RecordColumn& column : kind.columns)
            hasAmount = hasAmount || column.type == ColumnType::Amount;
        if (!hasAmount)
            continue;
        const Result<bool> needed = NeedsWidening(session, kind);
        // A file without the kind's table gets it made with the amount type when the semester is
        // prepared; nothing to widen here.
        if (needed && *needed)
            kinds.push_back(&kind);
    }
    if (kinds.empty())
        return {};

    int step = 0;
    auto run = [&](const QString& statement) -> Outcome {
        Outcome done = session.Run(statement);
        if (done && stepDone)
            stepDone(++step);
        return done;
    };
    const Outcome widened = session.InTransaction([&]() -> Outcome {
        for (const RecordKind* kind : kinds) {
            // The rows wait in a table of their own while the kind's table is made anew.
            const QString waiting = kind->name + QStringLiteral("加宽中");
            for (const QString& statement : {kind->CreateStatement(waiting), CopyStatement(kind->name, waiting, *kind),
                                             QStringLiteral("drop table ") + SqlName::Known(kind->name).InStatement(),
                                             kind->CreateStatement(), CopyStatement(waiting, kind->name, *kind),
                                             QStringLiteral("drop table ") + SqlName::Known(waiting).InStatement()}) {
                if (Outcome done = run(statement); !done)
                    return done;
            }
        }
        return {};
    });
    if (!widened)
        return Failure {QStringLiteral("班费金额没能改为可记角和分（文件保持原样）：%1").arg(widened.Error())};
    return {};
}

} // namespace AmountColumns
