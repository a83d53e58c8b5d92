#pragma once

#include "Result.h"

#include <QString>

// A table or column name that may be written into a statement, in brackets: [学生信息]. The only
// way to put a name into SQL text. A bracket cannot hold a "]", and an empty name names nothing,
// so both are refused when the name is made; values are never names, they are bound.
class SqlName
{
public:
    // The name, or why it cannot be one.
    static Result<SqlName> Checked(const QString& name);
    // For the program's own fixed names (those of the table of record kinds, of its stored
    // files): a name that fails the check here is a fault of the program, caught by the tests.
    static SqlName Known(const QString& name);

    const QString& Text() const { return m_name; }
    // [name], as a statement writes it.
    QString InStatement() const;

private:
    explicit SqlName(QString name);

    QString m_name;
};
