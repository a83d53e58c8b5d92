#pragma once

#include <QString>
#include <QStringList>

// The fixed places under the program's data directory R.
struct StoragePaths
{
    QString root; // R
    QString setIni; // R/set.ini
    QString settingsIni; // R/settings.ini
    QString simpleDirectory; // R/simple: workbooks; where the import dialog starts
    QString templateWorkbook; // R/simple/学生信息模板.xls, rewritten at every start
    QString ePackDirectory; // R/ePack: one directory per semester
    QString databaseDirectory;
    QString termDatabase; // R/database/term.mdb: the semesters
    QString booksDatabase; // R/database/books.mdb: textbook systems and lesson notes
    QString customerDirectory;
    QString userDatabase; // R/customer/user.mdb: the accounts, keyed with the database password
    QString textbookDirectory; // R/textbook: a directory per textbook system, one below it per chapter
    QString instanceLock; // R/lumora.lock: held by the Lumora running on R (no data)

    static StoragePaths Under(const QString& root);
    // The directory of a semester of that name.
    QString SemesterDirectory(const QString& semesterName) const;
};

// Where the data directory R is: the --data-dir option; else the environment variable named
// (LUMORA_HOME, TAVLO_HOME); else the executable's directory when it is writable (a portable
// install); else the user's data directory.
QString ResolveDataDirectory(const QStringList& arguments, const char* environmentVariable,
                             const QString& executableDirectory, const QString& userDataDirectory);
