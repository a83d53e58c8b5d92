/*
 * Builds the roster select with 班级 always first, then the asked columns in their order. Example:
 * columns 学号 and 姓名 with class "3" add where [班级] = ? and bind 3, since the class text is bound as
 * a number.
 */
#include "RosterQuery.h"

#include "SqlName.h"

RosterQuery RosterQuery::For(const QStringList& columns, const QString& shownClass)
{
    QStringList fields {SqlName::Known(QStringLiteral("班级")).InStatement()};
    for (const QString& name : columns)
        fields << SqlName::Known(name).InStatement();
    RosterQuery query;
    query.statement = QStringLiteral("select ") + fields.join(QStringLiteral(", ")) + QStringLiteral(" from ")
        + SqlName::Known(QStringLiteral("学生信息")).InStatement();
    if (!shownClass.isEmpty()) {
        query.statement += QStringLiteral(" where [班级] = ?");
        query.values << shownClass.toInt();
    }
    query.statement += QStringLiteral(" order by [班级], [学号]");
    return query;
}
