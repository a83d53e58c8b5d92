#pragma once

#include <QString>

// Connection strings of the database and workbook providers, built as the stored programs
// always built them, and read back by the engine when a connection opens.
namespace ConnectionString {

// The text after the last "." of a path, byte for byte; empty when the path has no ".".
QString PathExtension(const QString& path);

// "mdb" and "accdb" give the provider strings; any other extension (compared
// case-sensitively) gives an empty text, so the open fails.
QString ForDatabase(const QString& path, const QString& password, bool withPassword);
// "xls" and "xlsx" give the workbook provider strings; anything else an empty text.
QString ForSpreadsheet(const QString& path);
// The table catalog's form: no Mode and no User ID; the password clause only when
// withPassword is set.
QString ForCatalog(const QString& path, const QString& password, bool withPassword);

// What the engine reads back out of a connection string.
struct Parsed
{
    QString provider;
    QString dataSource;
    QString password;
    QString mode;
    QString extendedProperties;
    bool hasPassword = false;
};

enum class Provider
{
    Unknown,
    Jet4,
    Ace12,
};

// Reads "key=value;" pairs (keys without regard to case, values trimmed, a value may be quoted
// with ' or " and doubled quotes inside). Answers false with a reason in error when the text is
// not of that form or names no data source.
bool Parse(const QString& text, Parsed& out, QString& error);
Provider ProviderOf(const QString& provider);

// Access modes of the "Mode" clause, as numbers (share-deny-read | share-deny-write = 12).
int ModeFromText(const QString& mode);

} // namespace ConnectionString
