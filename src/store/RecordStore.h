#pragma once

#include "PageRequest.h"
#include "RecordChange.h"
#include "RecordExchange.h"
#include "RecordPage.h"
#include "RecycledRecord.h"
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
//
// Changes: each change has a twin that answers what it changed (a RecordChange), so that it can be
// taken back and made again; the twin changes the records exactly as the plain call does. Every
// delete keeps the removed records in the semester's recycle bin until they are restored or the
// bin is emptied.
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
    // The names of the students registered in the class (学生信息), in stored order.
    virtual Result<QStringList> StudentNames(int classNumber) = 0;
    // The numbers (学号) of the students of the class with that name, in stored order.
    virtual Result<QList<int>> StudentNumbers(int classNumber, const QString& name) = 0;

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
    // Rows pasted from a spreadsheet (RecordExchange::PastedRows), checked and added as an
    // import's rows are.
    virtual RecordExchange::Result Paste(const QString& kind, const RecordExchange::SheetRows& rows,
                                         const RecordExchange::ConfirmIdentical& confirmIdentical)
        = 0;

    // The changes above, answering what they changed.
    virtual Result<RecordChange> InsertWithChange(const QString& kind, const QList<QVariantList>& rows) = 0;
    virtual Result<RecordChange> UpdateCellWithChange(const QString& kind, const QStringList& keyTexts,
                                                      const QString& column, const QString& text)
        = 0;
    virtual Result<RecordChange> ReplaceByKeyWithChange(const QString& kind, const QStringList& keyTexts,
                                                        const QVariantList& values)
        = 0;
    // deletedBy names who deleted the records in the recycle bin.
    virtual Result<RecordChange> DeleteByKeyWithChange(const QString& kind, const QStringList& keyTexts,
                                                       const QString& deletedBy)
        = 0;
    // An import's change holds the records it added; it is left empty unless the import is Done.
    virtual RecordExchange::Result ImportWithChange(const QString& kind, const QString& workbookPath,
                                                    const RecordExchange::Progress& progress,
                                                    const RecordExchange::ConfirmIdentical& confirmIdentical,
                                                    const Workbook::ReadProgress& reading, RecordChange& change)
        = 0;
    // A paste's change, as an import's.
    virtual RecordExchange::Result PasteWithChange(const QString& kind, const RecordExchange::SheetRows& rows,
                                                   const RecordExchange::ConfirmIdentical& confirmIdentical,
                                                   RecordChange& change)
        = 0;
    // Puts one side of a change in place of the other, all or nothing: Before takes it back, After
    // makes it again. Refused, with nothing changed, when the records or the bin no longer hold the
    // other side exactly.
    virtual Outcome Apply(const RecordChange& change, RecordChange::Side side) = 0;

    // The kind's records in the recycle bin, the earliest deleted first.
    virtual Result<QList<RecycledRecord>> Recycled(const QString& kind) = 0;
    // Puts the bin's entries of the kind back among its records, each at its old position when
    // that is free, else after the last; answers the change.
    virtual Result<RecordChange> Restore(const QString& kind, const QList<qint64>& ids) = 0;
    // Removes every entry of the bin, of every kind, for good.
    virtual Outcome EmptyRecycleBin() = 0;
};
