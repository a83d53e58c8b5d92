#include "SqlName.h"

#include <QtGlobal>

Result<SqlName> SqlName::Checked(const QString& name)
{
    if (name.trimmed().isEmpty())
        return Failure {QStringLiteral("名称是空的")};
    if (name.contains(u']'))
        return Failure {QStringLiteral("名称“%1”含有“]”，不能使用").arg(name)};
    return SqlName(name);
}

SqlName SqlName::Known(const QString& name)
{
    Result<SqlName> checked = Checked(name);
    Q_ASSERT_X(checked.Ok(), "SqlName::Known", qPrintable(checked.Error()));
    // Never reached with a fixed name; a released build still keeps "]" out of the statement.
    return checked ? std::move(checked).Value() : SqlName(QStringLiteral("?"));
}

QString SqlName::InStatement() const
{
    return u'[' + m_name + u']';
}

SqlName::SqlName(QString name)
    : m_name(std::move(name))
{
}
