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

    // The workbook's sheet Sheet1 replaces any table of that name: its first row names the columns
    // (an unnamed one is F and its number), and the cells give each column its type: INTEGER when
    // all are whole numbers, DOUBLE when all are numbers, DATE when all are dates, else TEXT.
    // Rows whose cells are all empty are left out. A missing database file is created first
    // (keyed with the password). All or nothing: on failure the old table stays as it was.
    bool ImportSheetAsTable(const QString& workbookPath, const QString& databasePath, const QString& password,
                            const QString& table, QString& error) const;
    // The rows of Sheet1 are appended to the existing table, column by column in order; the sheet
    // must have as many columns as the table. All or nothing: one cell that does not fit its
    // column's type adds no row, and the error names its row and column.
    bool ImportSheetIntoTable(const QString& workbookPath, const QString& databasePath, const QString& password,
                              const QString& table, QString& error) const;
    // Writes a new workbook with one sheet per table of the database, in the catalog's order, except
    // the tables named in leaveOut: the field names in its first row, then the rows in stored
    // order as number, date and text cells. A path ending neither in .xls nor .xlsx, a table name
    // that is no valid sheet name, or no table left to write fails with the reason, and nothing
    // is written: an existing file is replaced only once the new one is complete.
    bool ExportTables(const QString& databasePath, const QString& password, const QString& workbookPath,
                      const QStringList& leaveOut, QString& error) const;
    // 1 when the table got the new name (or had it already), -1 when the database has no table of
    // the old name (compared as the engine compares table names, without regard to the case of
    // Latin letters), -2 when the database cannot be read (opened as ListTables opens it), 0 when
    // the new name is refused: empty, holding "]", or the name of another table. Only 1 changes
    // anything; the table keeps its rows and the checks of its date columns.
    int RenameTable(const QString& databasePath, const QString& password, bool withPassword, const QString& oldName,
                    const QString& newName) const;
    // A new empty database file, keyed with the password when it is not empty (the password is
    // then needed to open it). An existing file is left as it is and answers false, as does a path
    // ending neither in .mdb nor .accdb.
    bool CreateDatabase(const QString& databasePath, const QString& password, QString& error) const;
};
