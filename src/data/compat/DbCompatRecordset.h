#pragma once

#include "DbRecordset.h"

#include <QString>

// The older record set surface that the programs no longer call but the code written against it
// (tests, tools setting a scene) still uses: row-by-row writing, the moves and sizes of the
// earlier programs, Find's next, filters and the saved forms. Same cursor, same rules as
// DbRecordset.
//
// AddNew, then setters, then Update writes a row. A pending row is also stored by a further
// AddNew, by MoveNext, MoveLast (and the other moves) and by Close. Setters on the current row of
// a table opened by name change that row the same way.
class DbCompatRecordset : public DbRecordset
{
public:
    [[nodiscard]] bool OpenOrdered(const QString& table, const QString& orderBy);
    [[nodiscard]] bool OpenWhere(const QString& table, const QString& condition);

    // Stores a pending row, then closes; answers no, with the reason, when the row is refused
    // or nothing was open.
    [[nodiscard]] bool Close();

    [[nodiscard]] bool AddNew();
    [[nodiscard]] bool Update();
    [[nodiscard]] bool SetText(const FieldKey& key, const QString& value);
    [[nodiscard]] bool SetInteger(const FieldKey& key, int value);

    float GetFloat(const FieldKey& key) const;

    // Writes the rows in the XML persistence form; refuses to overwrite an existing file.
    [[nodiscard]] bool SaveXml(const QString& filePath);
    // The binary persistence form exists only on Windows: always no, with the reason.
    [[nodiscard]] bool SaveAdtg(const QString& filePath);

    [[nodiscard]] bool MoveFirst();
    [[nodiscard]] bool MoveLast();
    [[nodiscard]] bool MovePrevious();

    int FieldAttributes(const FieldKey& key) const;
    int FieldDefinedSize(const FieldKey& key) const;
    int FieldActualSize(const FieldKey& key) const;

    // Searches on from the record after the current one with the last Find's criteria.
    [[nodiscard]] bool FindNext();
    // Find's criteria form, joined by "and"/"or"; an empty text clears the filter.
    [[nodiscard]] bool SetFilter(const QString& filter);

    int Status() const;
    [[nodiscard]] bool AtBof() const;
};
