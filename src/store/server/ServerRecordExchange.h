#pragma once

#include "RecordChange.h"
#include "RecordExchange.h"
#include "Result.h"

#include <QString>

#include <functional>

class ServerConnection;
class ServerLink;
class ServerStatement;
struct RecordKind;

// A kind's records to and from workbooks and pasted rows on the school server, by the exchange's
// own checks and messages (RecordExchange): the checks read the records the teacher's role sees,
// then every row goes in in one transaction, all or nothing. A value of the unique column that a
// record of a class the teacher cannot see holds is refused by the server, and said so naming the
// row and the column. An export reads the records through a cursor, a few thousand at a time.
class ServerRecordExchange
{
public:
    ServerRecordExchange(ServerLink& link, QString semester);

    // Adds the rows as RecordExchange::AddRows does; change holds the records added once Done, and
    // is left empty otherwise. Takes the link's lock while it reads and writes, never while the
    // person is asked.
    RecordExchange::Result Add(const RecordKind& kind, RecordExchange::SheetRows rows,
                               const RecordExchange::Progress& progress,
                               const RecordExchange::ConfirmIdentical& confirmIdentical, RecordChange& change);

    // " WHERE ..." for the records to export, its values bound to the statement.
    using Condition = std::function<Result<QString>(ServerStatement& statement)>;
    // Writes the kind's records that the condition selects, in the order (" ORDER BY ..."), by
    // RecordExchange::WriteWorkbook's rules. Call with the link's lock held.
    static RecordExchange::Result Export(ServerConnection& connection, const RecordKind& kind,
                                         const Condition& condition, const QString& order, const QString& workbookPath,
                                         const RecordExchange::Progress& progress);

private:
    ServerLink& m_link;
    QString m_semester;
};
