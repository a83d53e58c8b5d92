/*
 * Declares a RecordStore that owns another RecordStore and stands between it and the semester's
 * windows. It holds the logged-in user and the undo history by reference, so both must outlive it.
 * The plain calls and their WithChange forms share one interface, so a caller works with this
 * store just as with the one it wraps. The changes the edits answer are what later comes back
 * through Apply.
 */
#pragma once

#include "RecordStore.h"

#include <memory>

// RecordHistory and UserContext are held only by reference, so declarations are enough here.
class RecordHistory;
struct UserContext;

// The semester's records as the windows change them: every change goes to the store below, which
// answers its inverse, and is told to the history with a caption naming it, so that it can be taken
// back. Reads, and changes taken back or made again (Apply), pass through untold. Deletes note the
// logged-in user in the recycle bin.
class RecordingRecordStore : public RecordStore
{
public:
    // Takes ownership of the wrapped store. The user and the history are kept as references, so
    // each must live at least as long as this object.
    RecordingRecordStore(std::unique_ptr<RecordStore> records, QString semesterDatabase, const UserContext& user,
                         RecordHistory& history);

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

    // The WithChange forms answer the change that was made alongside the result. The plain forms
    // above answer only an outcome or a count.
    Result<RecordChange> InsertWithChange(const QString& kind, const QList<QVariantList>& rows) override;
    Result<RecordChange> UpdateCellWithChange(const QString& kind, const QStringList& keyTexts, const QString& column,
                                              const QString& text) override;
    Result<RecordChange> ReplaceByKeyWithChange(const QString& kind, const QStringList& keyTexts,
                                                const QVariantList& values) override;
    // Unlike DeleteByKey, this form takes from its caller the name to note in the recycle bin.
    Result<RecordChange> DeleteByKeyWithChange(const QString& kind, const QStringList& keyTexts,
                                               const QString& deletedBy) override;
    // Import and Paste answer a RecordExchange::Result, so the change they made is written into
    // the change argument instead of being returned.
    RecordExchange::Result ImportWithChange(const QString& kind, const QString& workbookPath,
                                            const RecordExchange::Progress& progress,
                                            const RecordExchange::ConfirmIdentical& confirmIdentical,
                                            const Workbook::ReadProgress& reading, RecordChange& change) override;
    RecordExchange::Result PasteWithChange(const QString& kind, const RecordExchange::SheetRows& rows,
                                           const RecordExchange::ConfirmIdentical& confirmIdentical,
                                           RecordChange& change) override;
    // Puts one side of an earlier change back into the records. Such calls are not told to the
    // history, so taking a change back does not become a new history entry.
    Outcome Apply(const RecordChange& change, RecordChange::Side side) override;
    Result<QList<RecycledRecord>> Recycled(const QString& kind) override;
    // A restore from the recycle bin answers a RecordChange like the other edits do.
    Result<RecordChange> Restore(const QString& kind, const QList<qint64>& ids) override;
    Outcome EmptyRecycleBin() override;

private:
    // Tells the history of a change that touched records; action names it ("新增", "删除" ...).
    void Tell(const QString& action, const RecordChange& change);

    // The store below, owned by this one.
    std::unique_ptr<RecordStore> m_records;
    QString m_semesterDatabase;
    // A reference, so the name noted for deletes is that of whoever is logged in at the time,
    // after a new login too.
    const UserContext& m_user;
    RecordHistory& m_history;
};
