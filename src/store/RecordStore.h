#pragma once

#include "PageRequest.h"
#include "RecordExchange.h"
#include "RecordPage.h"
#include "Result.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The records of the semester: the twelve kinds of the table of record kinds. What windows ask of
// them, in the program's terms; every answer is a Result carrying the reason of a failure. Kinds
// are names of that table; another name is refused.
//
// Keys: a kind's key columns name the records an in-place edit changes and a delete removes. A
// key is given as the texts of those columns as the grid shows them (in key-column order); a text
// that does not read as its column's type matches no record. A key need not be unique: every
// record that matches it is affected.
class RecordStore
{
public:
    virtual ~RecordStore() = default;

    // One page of the kind's records that match the query, and how many match in all. Reads only
    // the rows of the page.
    virtual Result<RecordPage> Page(const PageRequest& request) = 0;
    // The classes that records of the kind name, in stored order without repeats; none for a kind
    // without a 班级 column.
    virtual Result<QList<int>> Classes(const QString& kind) = 0;
    // Adds rows, each holding one value per column of the kind in table order: all or none.
    virtual Outcome Insert(const QString& kind, const QList<QVariantList>& rows) = 0;
    // How many records match the key.
    virtual Result<int> CountByKey(const QString& kind, const QStringList& keyTexts) = 0;
    // Writes text into one column of every record that matches the key; answers how many.
    virtual Result<int> UpdateCell(const QString& kind, const QStringList& keyTexts, const QString& column,
                                   const QString& text)
        = 0;
    // Writes every column of each record that matches the key (one value per column of the kind,
    // in table order); answers how many.
    virtual Result<int> ReplaceByKey(const QString& kind, const QStringList& keyTexts, const QVariantList& values) = 0;
    // Who holds the value in the kind's unique column, as "3 班的王五"; empty when no record does.
    // A kind without a unique column is refused.
    virtual Result<QString> UniqueHolder(const QString& kind, const QVariant& value) = 0;
    // Removes every record that matches the key; answers how many.
    virtual Result<int> DeleteByKey(const QString& kind, const QStringList& keyTexts) = 0;
    // How many records of the kind hold that 日期.
    virtual Result<int> CountOnDate(const QString& kind, const QDate& day) = 0;

    // The exchange with a workbook's first sheet (see RecordExchange for its rules and results).
    // They may run off the window's thread: a store keeps no state between calls.
    virtual RecordExchange::Result
    Import(const QString& kind, const QString& workbookPath, const RecordExchange::Progress& progress,
           const RecordExchange::ConfirmIdentical& confirmIdentical, const Workbook::ReadProgress& reading)
        = 0;
    virtual RecordExchange::Result Export(const QString& kind, const QString& workbookPath,
                                          const RecordExchange::Progress& progress)
        = 0;
    // The records of the kind that match the query, in its order.
    virtual RecordExchange::Result Export(const QString& kind, const RecordQuery& query, const QString& workbookPath,
                                          const RecordExchange::Progress& progress)
        = 0;
};
