#pragma once

#include <QString>
#include <QStringList>

// Tavlo's small database tool: creating its database file, listing and renaming tables, and moving
// whole tables between a database and a workbook (one sheet per table, named after it). The
// workbook's format follows its extension: .xls is Excel 97-2003, .xlsx Office Open XML.
//
// Every operation opens the database itself and closes it before it returns; openings are
// exclusive, so no connection may hold the file meanwhile. Table names are always bracketed in
// statements and a name holding "]" is refused. Operations that write answer false with a reason
// in error; nothing is thrown.
class DbTool
{
public:
    // The user tables of the database, in the catalog's order (as FileServices::ListTables).
    QStringList ListTables(const QString& databasePath, const QString& password, bool withPassword) const;
    bool TableExists(const QString& databasePath, const QString& password, const QString& table) const;

    // The workbook's sheet Sheet1 replaces any table of that name: its first row names the columns.
    bool ImportSheetAsTable(const QString& workbookPath, const QString& databasePath, const QString& password,
                            const QString& table, QString& error) const;
    // The rows of Sheet1 are appended to the table, column by column in order; all or nothing.
    bool ImportSheetIntoTable(const QString& workbookPath, const QString& databasePath, const QString& password,
                              const QString& table, QString& error) const;
    // Writes a new workbook with one sheet per table of the database, in the catalog's order, except
    // the tables named in leaveOut. An existing file is replaced only once the new one is complete.
    bool ExportTables(const QString& databasePath, const QString& password, const QString& workbookPath,
                      const QStringList& leaveOut, QString& error) const;
    // 1 when the table got the new name, -1 when the database has no table of the old name, -2 when
    // the database cannot be read.
    int RenameTable(const QString& databasePath, const QString& password, bool withPassword, const QString& oldName,
                    const QString& newName) const;
    // A new empty database file, keyed with the password when it is not empty. An existing file is
    // left as it is (and answers false).
    bool CreateDatabase(const QString& databasePath, const QString& password, QString& error) const;
};
