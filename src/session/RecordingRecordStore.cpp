/*
 * Wraps a semester's record store so that changes made through it are told to the run's
 * RecordHistory, with a caption naming the action, the record kind and how many records were
 * touched. Reads, exports, Apply and emptying the recycle bin pass straight to the wrapped store.
 * The writing methods call the wrapped store's WithChange form and announce the change only when
 * it succeeded. The plain forms (Insert, UpdateCell, ReplaceByKey, DeleteByKey, Import, Paste)
 * route through the WithChange forms here, so they are announced too.
 */
#include "RecordingRecordStore.h"

#include "RecordHistory.h"
#include "UserContext.h"

#include <algorithm>

namespace {

// The larger of the before and after counts, so a change with 0 rows before and 3 after counts 3.
qsizetype Touched(const RecordChange& change)
{
    return std::max(change.before.size(), change.after.size());
}

} // namespace

// The semester database path is sent with every announcement, naming the semester the change
// belongs to.
RecordingRecordStore::RecordingRecordStore(std::unique_ptr<RecordStore> records, QString semesterDatabase,
                                           const UserContext& user, RecordHistory& history)
    : m_records(std::move(records))
    , m_semesterDatabase(std::move(semesterDatabase))
    , m_user(user)
    , m_history(history)
{
}

void RecordingRecordStore::Tell(const QString& action, const RecordChange& change)
{
    // A change that touched nothing (a key no record matches) is no step to take back.
    if (Touched(change) == 0)
        return;
    // The caption is action, kind and count: 新增 on kind 考勤管理 touching 3 rows gives "新增 考勤管理 3 条".
    emit m_history.changeRecorded(
        m_semesterDatabase, change,
        QStringLiteral("%1 %2 %3 条").arg(action, change.kind, QString::number(Touched(change))));
}

Result<RecordPage> RecordingRecordStore::Page(const PageRequest& request)
{
    // Reads go straight to the wrapped store.
    return m_records->Page(request);
}

Result<QList<int>> RecordingRecordStore::Classes(const QString& kind)
{
    return m_records->Classes(kind);
}

Outcome RecordingRecordStore::Insert(const QString& kind, const QList<QVariantList>& rows)
{
    // Going through InsertWithChange gets a plain insert announced; only success or the error is
    // kept from its answer.
    if (const Result<RecordChange> change = InsertWithChange(kind, rows); !change)
        return Failure {change.Error()};
    return {};
}

Result<int> RecordingRecordStore::CountByKey(const QString& kind, const QStringList& keyTexts)
{
    return m_records->CountByKey(kind, keyTexts);
}

Result<int> RecordingRecordStore::UpdateCell(const QString& kind, const QStringList& keyTexts, const QString& column,
                                             const QString& text)
{
    const Result<RecordChange> change = UpdateCellWithChange(kind, keyTexts, column, text);
    if (!change)
        return Failure {change.Error()};
    // The count answered is the size of the change's before side, the rows the key matched; with 0
    // nothing was announced.
    return static_cast<int>(change->before.size());
}

Result<int> RecordingRecordStore::ReplaceByKey(const QString& kind, const QStringList& keyTexts,
                                               const QVariantList& values)
{
    const Result<RecordChange> change = ReplaceByKeyWithChange(kind, keyTexts, values);
    if (!change)
        return Failure {change.Error()};
    return static_cast<int>(change->before.size());
}

Result<QString> RecordingRecordStore::UniqueHolder(const QString& kind, const QVariant& value)
{
    return m_records->UniqueHolder(kind, value);
}

Result<int> RecordingRecordStore::DeleteByKey(const QString& kind, const QStringList& keyTexts)
{
    // The deleting user is taken from the user context at the time of the call and handed on as
    // deletedBy.
    const Result<RecordChange> change = DeleteByKeyWithChange(kind, keyTexts, m_user.userName);
    if (!change)
        return Failure {change.Error()};
    return static_cast<int>(change->before.size());
}

Result<int> RecordingRecordStore::CountOnDate(const QString& kind, const QDate& day)
{
    return m_records->CountOnDate(kind, day);
}

Result<QStringList> RecordingRecordStore::StudentNames(int classNumber)
{
    return m_records->StudentNames(classNumber);
}

Result<QList<int>> RecordingRecordStore::StudentNumbers(int classNumber, const QString& name)
{
    return m_records->StudentNumbers(classNumber, name);
}

RecordExchange::Result RecordingRecordStore::Import(const QString& kind, const QString& workbookPath,
                                                    const RecordExchange::Progress& progress,
                                                    const RecordExchange::ConfirmIdentical& confirmIdentical,
                                                    const Workbook::ReadProgress& reading)
{
    // Import's callers get only the result; the change is filled in here just so it can be
    // announced.
    RecordChange change;
    return ImportWithChange(kind, workbookPath, progress, confirmIdentical, reading, change);
}

RecordExchange::Result RecordingRecordStore::Export(const QString& kind, const QString& workbookPath,
                                                    const RecordExchange::Progress& progress)
{
    // Exports only read, so they pass through unannounced.
    return m_records->Export(kind, workbookPath, progress);
}

RecordExchange::Result RecordingRecordStore::Export(const QString& kind, const RecordQuery& query,
                                                    const QString& workbookPath,
                                                    const RecordExchange::Progress& progress)
{
    return m_records->Export(kind, query, workbookPath, progress);
}

RecordExchange::Result RecordingRecordStore::Paste(const QString& kind, const RecordExchange::SheetRows& rows,
                                                   const RecordExchange::ConfirmIdentical& confirmIdentical)
{
    RecordChange change;
    // As with Import, the change lives only long enough to be announced.
    return PasteWithChange(kind, rows, confirmIdentical, change);
}

Result<RecordChange> RecordingRecordStore::InsertWithChange(const QString& kind, const QList<QVariantList>& rows)
{
    // Told only after the wrapped store succeeded, so a failed insert leaves History silent.
    Result<RecordChange> change = m_records->InsertWithChange(kind, rows);
    if (change)
        Tell(QStringLiteral("新增"), *change);
    return change;
}

Result<RecordChange> RecordingRecordStore::UpdateCellWithChange(const QString& kind, const QStringList& keyTexts,
                                                                const QString& column, const QString& text)
{
    // Edited cells are announced as 修改, the same word ReplaceByKeyWithChange uses.
    Result<RecordChange> change = m_records->UpdateCellWithChange(kind, keyTexts, column, text);
    if (change)
        Tell(QStringLiteral("修改"), *change);
    return change;
}

Result<RecordChange> RecordingRecordStore::ReplaceByKeyWithChange(const QString& kind, const QStringList& keyTexts,
                                                                  const QVariantList& values)
{
    Result<RecordChange> change = m_records->ReplaceByKeyWithChange(kind, keyTexts, values);
    if (change)
        Tell(QStringLiteral("修改"), *change);
    return change;
}

Result<RecordChange> RecordingRecordStore::DeleteByKeyWithChange(const QString& kind, const QStringList& keyTexts,
                                                                 const QString& deletedBy)
{
    // deletedBy is passed on as given; only DeleteByKey fills it from the user context.
    Result<RecordChange> change = m_records->DeleteByKeyWithChange(kind, keyTexts, deletedBy);
    if (change)
        Tell(QStringLiteral("删除"), *change);
    return change;
}

RecordExchange::Result RecordingRecordStore::ImportWithChange(const QString& kind, const QString& workbookPath,
                                                              const RecordExchange::Progress& progress,
                                                              const RecordExchange::ConfirmIdentical& confirmIdentical,
                                                              const Workbook::ReadProgress& reading,
                                                              RecordChange& change)
{
    RecordExchange::Result result
        = m_records->ImportWithChange(kind, workbookPath, progress, confirmIdentical, reading, change);
    // Only a Done import is announced; any other outcome is not, whatever the change holds.
    if (result.outcome == RecordExchange::Result::Done)
        Tell(QStringLiteral("导入"), change);
    return result;
}

RecordExchange::Result RecordingRecordStore::PasteWithChange(const QString& kind, const RecordExchange::SheetRows& rows,
                                                             const RecordExchange::ConfirmIdentical& confirmIdentical,
                                                             RecordChange& change)
{
    RecordExchange::Result result = m_records->PasteWithChange(kind, rows, confirmIdentical, change);
    // Same rule as import: only a Done paste is announced.
    if (result.outcome == RecordExchange::Result::Done)
        Tell(QStringLiteral("粘贴"), change);
    return result;
}

Outcome RecordingRecordStore::Apply(const RecordChange& change, RecordChange::Side side)
{
    // Applying a side of a recorded change is not announced, so it adds no new step to History.
    return m_records->Apply(change, side);
}

Result<QList<RecycledRecord>> RecordingRecordStore::Recycled(const QString& kind)
{
    return m_records->Recycled(kind);
}

Result<RecordChange> RecordingRecordStore::Restore(const QString& kind, const QList<qint64>& ids)
{
    // Restoring from the recycle bin is announced as 恢复 like any other change.
    Result<RecordChange> change = m_records->Restore(kind, ids);
    if (change)
        Tell(QStringLiteral("恢复"), *change);
    return change;
}

Outcome RecordingRecordStore::EmptyRecycleBin()
{
    // Emptying the recycle bin passes through unannounced; it yields no RecordChange to tell.
    return m_records->EmptyRecycleBin();
}
