#include "EmbeddedRecordStore.h"

#include "AmountText.h"
#include "DateText.h"
#include "DbRecordset.h"
#include "DbSession.h"
#include "ListCellText.h"
#include "RecordKinds.h"
#include "SqlName.h"

#include <algorithm>

namespace {

Result<const RecordKind*> KindNamed(const QString& name)
{
    if (const RecordKind* kind = FindRecordKind(name))
        return kind;
    return Failure {QStringLiteral("没有“%1”这种记录").arg(name)};
}

QString Bracketed(const QString& fixedName)
{
    return SqlName::Known(fixedName).Bracketed();
}

Result<const RecordColumn*> ColumnNamed(const RecordKind& kind, const QString& name)
{
    if (const RecordColumn* column = kind.FindColumn(name))
        return column;
    return Failure {QStringLiteral("“%1”没有“%2”这一列").arg(kind.name, name)};
}

// "[学号] = ? and [日期] = ?" for the kind's key columns, with the key values read from the texts
// appended to values. A text that does not read as its column's type binds as null, which no
// record equals.
QString KeyCondition(const RecordKind& kind, const QStringList& keyTexts, QVariantList& values)
{
    QStringList conditions;
    for (qsizetype i = 0; i < kind.keyColumns.size(); ++i) {
        const RecordColumn* keyColumn = kind.FindColumn(kind.keyColumns[i]);
        const QString keyText = keyTexts.value(i).trimmed();
        conditions << Bracketed(keyColumn->name) + QStringLiteral(" = ?");
        switch (keyColumn->type) {
        case ColumnType::Integer: {
            bool isNumber = false;
            const int number = keyText.toInt(&isNumber);
            values << (isNumber ? QVariant(number) : QVariant());
            break;
        }
        case ColumnType::Amount: {
            const std::optional<qint64> cents = AmountText::CentsOf(keyText);
            values << (cents ? QVariant(AmountText::Yuan(*cents)) : QVariant());
            break;
        }
        case ColumnType::Date: {
            const auto date = DateText::Parse(keyText);
            values << (date ? QVariant(date->date()) : QVariant());
            break;
        }
        case ColumnType::Text:
            values << keyTexts.value(i);
            break;
        }
    }
    return conditions.join(QStringLiteral(" and "));
}

Outcome Opened(const DbSession& session)
{
    if (session.IsOpen())
        return {};
    return Failure {QStringLiteral("记录数据库无法打开：%1").arg(session.Opened().Error())};
}

QString ComparisonText(RecordQuery::Comparison comparison)
{
    switch (comparison) {
    case RecordQuery::Comparison::Greater:
        return QStringLiteral(">");
    case RecordQuery::Comparison::Less:
        return QStringLiteral("<");
    case RecordQuery::Comparison::Equal:
        break;
    }
    return QStringLiteral("=");
}

} // namespace

EmbeddedRecordStore::EmbeddedRecordStore(QString databasePath)
    : m_databasePath(std::move(databasePath))
{
}

Result<RecordPage> EmbeddedRecordStore::Page(const PageRequest& request)
{
    const Result<const RecordKind*> found = KindNamed(request.kind);
    if (!found)
        return Failure {found.Error()};
    const RecordKind& kind = **found;

    QString statement = QStringLiteral("select * from ") + Bracketed(kind.name);
    QStringList conditions;
    QVariantList values;
    if (request.query.classNumber) {
        if (const Result<const RecordColumn*> column = ColumnNamed(kind, QStringLiteral("班级")); !column)
            return Failure {column.Error()};
        conditions << QStringLiteral("[班级] = ?");
        values << *request.query.classNumber;
    }
    if (const auto& condition = request.query.condition) {
        if (const Result<const RecordColumn*> column = ColumnNamed(kind, condition->column); !column)
            return Failure {column.Error()};
        conditions << Bracketed(condition->column) + u' ' + ComparisonText(condition->comparison)
                + QStringLiteral(" ?");
        values << condition->value;
    }
    if (!conditions.isEmpty())
        statement += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    if (const auto& order = request.query.order) {
        if (const Result<const RecordColumn*> column = ColumnNamed(kind, order->column); !column)
            return Failure {column.Error()};
        statement += QStringLiteral(" order by ") + Bracketed(order->column)
            + (order->descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    }

    DbSession session(m_databasePath);
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    DbRecordset records;
    if (const Outcome queried = session.Query(records, statement, values); !queried)
        return Failure {QStringLiteral("记录数据库拒绝了查询：%1").arg(queried.Error())};

    RecordPage page;
    const int fieldCount = records.FieldCount();
    for (int field = 0; field < fieldCount; ++field)
        page.columns << records.FieldName(field);
    const int rowsPerPage = std::max(request.rowsPerPage, 1);
    page.recordCount = records.RecordCount();
    page.pageCount = (page.recordCount + rowsPerPage - 1) / rowsPerPage;
    if (page.recordCount == 0)
        return page;
    page.page = std::clamp(request.page, 1, page.pageCount);
    // The cursor moves to the page without reading the rows before it.
    if (const int offset = rowsPerPage * (page.page - 1); offset > 0)
        records.Move(offset, 1);
    for (int i = 0; i < rowsPerPage && !records.AtEof(); ++i) {
        if (records.AbsolutePosition() < 1)
            break;
        QStringList cells;
        for (int field = 0; field < fieldCount; ++field)
            cells << ListCellText(records, field);
        page.rows << cells;
        records.MoveNext();
    }
    return page;
}

Result<QList<int>> EmbeddedRecordStore::Classes(const QString& kindName)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    QList<int> classes;
    if (!(*found)->FindColumn(QStringLiteral("班级")))
        return classes;
    DbSession session(m_databasePath);
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    DbRecordset records;
    if (const Outcome queried
        = session.Query(records, QStringLiteral("select distinct [班级] from ") + Bracketed(kindName));
        !queried)
        return Failure {QStringLiteral("记录数据库拒绝了查询：%1").arg(queried.Error())};
    for (; !records.AtEof(); records.MoveNext())
        classes << records.GetInteger(QStringLiteral("班级"));
    return classes;
}

Outcome EmbeddedRecordStore::Insert(const QString& kindName, const QList<QVariantList>& rows)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    const RecordKind& kind = **found;
    QStringList columns;
    QStringList marks;
    for (const RecordColumn& column : kind.columns) {
        columns << Bracketed(column.name);
        marks << QStringLiteral("?");
    }
    const QString insert
        = QStringLiteral("insert into %1 (%2) values (%3)")
              .arg(Bracketed(kind.name), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    for (const QVariantList& row : rows) {
        if (row.size() != columns.size())
            return Failure {QStringLiteral("“%1”的记录有 %2 列，而给出了 %3 个值")
                                .arg(kind.name, QString::number(columns.size()), QString::number(row.size()))};
    }
    DbSession session(m_databasePath);
    if (const Outcome opened = Opened(session); !opened)
        return opened;
    return session.InTransaction([&]() -> Outcome {
        for (const QVariantList& row : rows) {
            if (Outcome inserted = session.Run(insert, row); !inserted)
                return inserted;
        }
        return {};
    });
}

Result<int> EmbeddedRecordStore::Count(DbSession& session, const QString& statement, const QVariantList& values)
{
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    DbRecordset records;
    if (const Outcome queried = session.Query(records, statement, values); !queried)
        return Failure {QStringLiteral("记录数据库拒绝了查询：%1").arg(queried.Error())};
    return records.GetInteger(QStringLiteral("数目"));
}

Result<int> EmbeddedRecordStore::CountByKey(const QString& kindName, const QStringList& keyTexts)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    QVariantList values;
    const QString condition = KeyCondition(**found, keyTexts, values);
    DbSession session(m_databasePath);
    return Count(session,
                 QStringLiteral("select count(*) as [数目] from %1 where %2").arg(Bracketed(kindName), condition),
                 values);
}

Result<int> EmbeddedRecordStore::UpdateCell(const QString& kindName, const QStringList& keyTexts, const QString& column,
                                            const QString& text)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    const RecordKind& kind = **found;
    // Only free-text columns change in place; the others are what records are found and counted by.
    if (!kind.editableColumns.contains(column))
        return Failure {QStringLiteral("“%1”的“%2”不能在表格里修改").arg(kind.name, column)};
    QVariant value = text;
    if (const RecordColumn* target = kind.FindColumn(column); target->type == ColumnType::Amount) {
        const std::optional<qint64> cents = AmountText::CentsOf(text);
        if (!cents)
            return Failure {AmountText::Refusal(column, text)};
        value = AmountText::Yuan(*cents);
    }
    QVariantList keyValues;
    const QString condition = KeyCondition(kind, keyTexts, keyValues);
    DbSession session(m_databasePath);
    const Result<int> matching = Count(
        session, QStringLiteral("select count(*) as [数目] from %1 where %2").arg(Bracketed(kind.name), condition),
        keyValues);
    if (!matching)
        return matching;
    const Outcome updated = session.Run(
        QStringLiteral("update %1 set %2 = ? where %3").arg(Bracketed(kind.name), Bracketed(column), condition),
        QVariantList {value} + keyValues);
    if (!updated)
        return Failure {QStringLiteral("记录数据库拒绝了这次修改：%1").arg(updated.Error())};
    return matching;
}

Result<int> EmbeddedRecordStore::ReplaceByKey(const QString& kindName, const QStringList& keyTexts,
                                              const QVariantList& values)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    const RecordKind& kind = **found;
    if (values.size() != static_cast<qsizetype>(kind.columns.size()))
        return Failure {QStringLiteral("“%1”的记录有 %2 列，而给出了 %3 个值")
                            .arg(kind.name, QString::number(kind.columns.size()), QString::number(values.size()))};
    QStringList assignments;
    for (const RecordColumn& column : kind.columns)
        assignments << Bracketed(column.name) + QStringLiteral(" = ?");
    QVariantList keyValues;
    const QString condition = KeyCondition(kind, keyTexts, keyValues);
    DbSession session(m_databasePath);
    const Result<int> matching = Count(
        session, QStringLiteral("select count(*) as [数目] from %1 where %2").arg(Bracketed(kind.name), condition),
        keyValues);
    if (!matching)
        return matching;
    const Outcome updated
        = session.Run(QStringLiteral("update %1 set %2 where %3")
                          .arg(Bracketed(kind.name), assignments.join(QStringLiteral(", ")), condition),
                      values + keyValues);
    if (!updated)
        return Failure {updated.Error()};
    return matching;
}

Result<QString> EmbeddedRecordStore::UniqueHolder(const QString& kindName, const QVariant& value)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    const RecordKind& kind = **found;
    if (kind.uniqueColumn.isEmpty())
        return Failure {QStringLiteral("“%1”没有不能重复的列").arg(kind.name)};
    DbSession session(m_databasePath);
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    DbRecordset records;
    if (const Outcome queried = session.Query(records,
                                              QStringLiteral("select [班级], [姓名] from %1 where %2 = ?")
                                                  .arg(Bracketed(kind.name), Bracketed(kind.uniqueColumn)),
                                              {value});
        !queried)
        return Failure {queried.Error()};
    if (records.AtEof())
        return QString();
    return QStringLiteral("%1 班的%2")
        .arg(records.GetText(QStringLiteral("班级")), records.GetText(QStringLiteral("姓名")));
}

Result<int> EmbeddedRecordStore::DeleteByKey(const QString& kindName, const QStringList& keyTexts)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    QVariantList values;
    const QString condition = KeyCondition(**found, keyTexts, values);
    DbSession session(m_databasePath);
    const Result<int> matching = Count(
        session, QStringLiteral("select count(*) as [数目] from %1 where %2").arg(Bracketed(kindName), condition),
        values);
    if (!matching)
        return matching;
    const Outcome deleted
        = session.Run(QStringLiteral("delete from %1 where %2").arg(Bracketed(kindName), condition), values);
    if (!deleted)
        return Failure {QStringLiteral("记录数据库拒绝了删除：%1").arg(deleted.Error())};
    return matching;
}

Result<int> EmbeddedRecordStore::CountOnDate(const QString& kindName, const QDate& day)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    if (const Result<const RecordColumn*> column = ColumnNamed(**found, QStringLiteral("日期")); !column)
        return Failure {column.Error()};
    DbSession session(m_databasePath);
    return Count(session, QStringLiteral("select count(*) as [数目] from %1 where [日期] = ?").arg(Bracketed(kindName)),
                 {day});
}

RecordExchange::Result EmbeddedRecordStore::Import(const QString& kindName, const QString& workbookPath,
                                                   const RecordExchange::Progress& progress,
                                                   const RecordExchange::ConfirmIdentical& confirmIdentical,
                                                   const Workbook::ReadProgress& reading)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found) {
        RecordExchange::Result refused;
        refused.cause = found.Error();
        refused.error = found.Error() + QStringLiteral("，没有导入。");
        return refused;
    }
    return RecordExchange::ImportRows(**found, m_databasePath, workbookPath, progress, confirmIdentical, reading);
}

RecordExchange::Result EmbeddedRecordStore::Export(const QString& kindName, const QString& workbookPath,
                                                   const RecordExchange::Progress& progress)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found) {
        RecordExchange::Result refused;
        refused.cause = found.Error();
        refused.error = found.Error() + QStringLiteral("，没有导出。");
        return refused;
    }
    return RecordExchange::ExportRows(**found, m_databasePath, workbookPath, progress);
}
