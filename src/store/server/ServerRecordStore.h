#pragma once

#include "RecordStore.h"
#include "RowStamp.h"

#include <QHash>

#include <functional>

class ServerConnection;
class ServerLink;
class ServerStatement;
struct RecordKind;

// The records of one semester on the school server, as the logged-in teacher's role: the server's
// row-level security limits them to the teacher's classes and its triggers check the permission
// matrix, so this store only asks. A record's stored position is its number on the server.
//
// Several teachers change the same records. A page answers the version of each row (stamps), and
// the store keeps the versions its pages showed: a change by key of a record someone else changed
// or deleted since it was shown is refused with the server's message naming who and when, and
// nothing of it is written. A record never shown is changed as it is found.
//
// Deletes keep the records in the semester's recycle bin on the server (lumora.recycle_bin); Apply
// takes changes back and makes them again as the embedded engine does. Imports, pastes and exports
// keep the embedded engine's checks and messages (ServerRecordExchange); an import or a paste is
// one transaction.
class ServerRecordStore : public RecordStore
{
public:
    ServerRecordStore(ServerLink& link, QString semester);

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
    // A row a page showed: its version then, and its key as the grid shows it.
    struct SeenRow
    {
        qint64 version = 0;
        QStringList keyTexts;
    };
    // Appends "SET ..." for an update; empty for a delete.
    using Assignments = std::function<Result<QString>(ServerStatement&)>;

    // Reads the records of the key, locked, refuses when a shown one changed meanwhile, then
    // rewrites them, or moves them into the recycle bin noting deletedBy, all in one transaction.
    Result<RecordChange> ChangeByKey(const RecordKind& kind, const QStringList& keyTexts, const Assignments& assign,
                                     const QString& deletedBy = {});
    // The bin's entries of the kind (all of them, or those of the ids), the earliest first.
    Result<QList<RecycledRecord>> ReadBin(ServerConnection& connection, const RecordKind& kind, qint64 semesterId,
                                          const std::optional<QList<qint64>>& ids);
    Outcome CheckSeen(ServerConnection& connection, const RecordKind& kind, const QStringList& keyTexts,
                      const QList<RowStamp>& found);
    void Remember(const RecordKind& kind, const QList<RowStamp>& stamps, const QList<QStringList>& cells);
    Result<int> Count(const QString& kindName, const std::function<QString(ServerStatement&)>& condition);

    ServerLink& m_link;
    QString m_semester;
    QHash<QString, QHash<qint64, SeenRow>> m_seen; // by kind; guarded by the link's lock
};
