#pragma once

#include "RecordStore.h"

#include <functional>

class DbSession;
struct RecordKind;

// The records in the semester's record database file (the embedded engine). Every call opens the
// file and closes it again before it returns, because the file is held exclusively.
class EmbeddedRecordStore : public RecordStore
{
public:
    explicit EmbeddedRecordStore(QString databasePath);

    Result<RecordPage> Page(const PageRequest& request) override;
    Result<QList<int>> Classes(const QString& kind) override;
    Outcome Insert(const QString& kind, const QList<QVariantList>& rows) override;
    Result<int> CountByKey(const QString& kind, const QStringList& keyTexts) override;
    Result<int> UpdateCell(const QString& kind, const QStringList& keyTexts, const QString& column,
                           const QString& text) override;
    Result<int> ReplaceByKey(const QString& kind, const QStringList& keyTexts, const QVariantList& values) override;
    Result<QString> UniqueHolder(const QString& kind, const QVariant& value) override;
    Result<int> DeleteByKey(const QString& kind, const QStringList& keyTexts) override;
    Result<int> CountOnDate(const QString& kind, const QDate& day) override;
    Result<QStringList> StudentNames(int classNumber) override;
    Result<QList<int>> StudentNumbers(int classNumber, const QString& name) override;
    RecordExchange::Result Import(const QString& kind, const QString& workbookPath,
                                  const RecordExchange::Progress& progress,
                                  const RecordExchange::ConfirmIdentical& confirmIdentical,
                                  const Workbook::ReadProgress& reading) override;
    RecordExchange::Result Export(const QString& kind, const QString& workbookPath,
                                  const RecordExchange::Progress& progress) override;
    RecordExchange::Result Export(const QString& kind, const RecordQuery& query, const QString& workbookPath,
                                  const RecordExchange::Progress& progress) override;
    RecordExchange::Result Paste(const QString& kind, const RecordExchange::SheetRows& rows,
                                 const RecordExchange::ConfirmIdentical& confirmIdentical) override;

    // In EmbeddedRecordChanges.cpp: the changes with their inverses, and the recycle bin.
    Result<RecordChange> InsertWithChange(const QString& kind, const QList<QVariantList>& rows) override;
    Result<RecordChange> UpdateCellWithChange(const QString& kind, const QStringList& keyTexts, const QString& column,
                                              const QString& text) override;
    Result<RecordChange> ReplaceByKeyWithChange(const QString& kind, const QStringList& keyTexts,
                                                const QVariantList& values) override;
    Result<RecordChange> DeleteByKeyWithChange(const QString& kind, const QStringList& keyTexts,
                                               const QString& deletedBy) override;
    RecordExchange::Result ImportWithChange(const QString& kind, const QString& workbookPath,
                                            const RecordExchange::Progress& progress,
                                            const RecordExchange::ConfirmIdentical& confirmIdentical,
                                            const Workbook::ReadProgress& reading, RecordChange& change) override;
    RecordExchange::Result PasteWithChange(const QString& kind, const RecordExchange::SheetRows& rows,
                                           const RecordExchange::ConfirmIdentical& confirmIdentical,
                                           RecordChange& change) override;
    Outcome Apply(const RecordChange& change, RecordChange::Side side) override;
    Result<QList<RecycledRecord>> Recycled(const QString& kind) override;
    Result<RecordChange> Restore(const QString& kind, const QList<qint64>& ids) override;
    Outcome EmptyRecycleBin() override;

private:
    // The records a key names: the condition that finds them, its bound values and their number.
    struct KeyedRows
    {
        QString condition;
        QVariantList values;
        int count = 0;
    };

    // Opens the session and counts the records the key texts name, the step every change by key
    // takes first (a change reports how many records it touched).
    Result<KeyedRows> OpenKeyed(DbSession& session, const RecordKind& kind, const QStringList& keyTexts);
    Result<int> Count(DbSession& session, const QString& statement, const QVariantList& values);
    // Runs add (an import or a paste, whose action names it) and, when it is Done, answers the
    // records it appended as its change.
    RecordExchange::Result AddWithChange(const QString& kind, const QString& action,
                                         const std::function<RecordExchange::Result()>& add, RecordChange& change);
    // Writes values over every record that meets the condition, answering them before and after.
    Result<RecordChange> Rewrite(const RecordKind& kind, const QString& condition, const QVariantList& conditionValues,
                                 const QString& assignments, const QVariantList& assignedValues);

    QString m_databasePath;
};
