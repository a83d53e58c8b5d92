#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class DbConnection;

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

// Builds a new database file for path: a blank file beside it is filled by fill, on an open
// connection inside one transaction, keyed with the password when one is given (and then readable
// by its owner only), and renamed onto
// path only once complete, replacing whatever was there. Answers false with the reason in error
// (fill leaves its own there), and then path is as it was and nothing is left beside it.
bool BuildDatabaseFile(const QString& path, const QString& password,
                       const std::function<bool(DbConnection& connection, QString& error)>& fill, QString& error);
