#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Small shared forms of what many callers do with a database file.

// A table or column name as statements write it: [学生信息]. Callers take names only from the
// program's own tables or from a catalog, and refuse a name holding "]".
QString Bracketed(const QString& name);

// Opens the database file, runs one statement that changes it with its bound values, and closes
// it again. Answers why it failed (the file did not open, or the statement was refused), or an
// empty text when the statement ran.
QString RunStatement(const QString& databasePath, const QString& password, const QString& statement,
                     const QVariantList& values = {});

// Replaces every row of the table with the given rows of texts, in order, in one transaction: a
// rewrite that fails half-way leaves the table as it was, never emptied. Each row holds one text
// per column of the table, in column order. Answers false with the reason in error.
bool RewriteTable(const QString& databasePath, const QString& password, const QString& table,
                  const QList<QStringList>& rows, QString& error);
