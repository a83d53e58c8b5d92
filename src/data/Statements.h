#pragma once

#include <QString>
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
