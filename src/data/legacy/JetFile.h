#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

// An Access database file of the earlier Windows version (Jet 3 or Jet 4), read with libmdb. Only
// read: the file is opened read-only and never changed. A database password guards only the
// file's header and is not needed to read it.
class JetFile
{
public:
    struct Column
    {
        QString name;
        // The type word our create-table statements give the column: TEXT, MEMO, BYTE, SMALLINT,
        // INTEGER, SINGLE, DOUBLE, CURRENCY, DATE, YESNO or LONGBINARY. Replication ids and
        // decimals are read as text.
        QString type;
    };

    struct Table
    {
        QString name;
        std::vector<Column> columns;
        qint64 rowCount = 0; // as the table's definition counts them
    };

    JetFile();
    ~JetFile();
    JetFile(const JetFile&) = delete;
    JetFile& operator=(const JetFile&) = delete;

    // Whether the file's first page names a Jet or ACE database.
    static bool IsJetFile(const QString& path);
    // The same for a file's first bytes (at least 19 are needed).
    static bool IsJetHeader(const QByteArray& firstBytes);

    bool Open(const QString& path, QString& error);

    // The user tables in the catalog's order, with their columns. The system tables (MSys...)
    // are left out. A column of a kind the reader does not know fails, naming table, column and
    // kind.
    bool ReadTables(std::vector<Table>& tables, QString& error);

    // Hands each row of the table to the callback in stored order, one value per column: null,
    // text (an empty text is not null), qint64, double, QDateTime, bool or QByteArray. A row
    // written before a column was added does not hold it: its value is null (yes/no: false). A
    // row moved to another page when it grew comes in its old place. Every value is read whole,
    // or the row fails as damaged. The callback answers false to stop; ReadRows then answers
    // false with error left empty. The rows read may be more or fewer than the definition counts:
    // Access keeps that count loosely.
    bool ReadRows(const Table& table, const std::function<bool(const QVariantList&)>& takeRow, QString& error);

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};
