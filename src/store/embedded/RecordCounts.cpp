#include "RecordCounts.h"

#include "DbRecordset.h"
#include "DbSession.h"
#include "RecordKinds.h"
#include "SqlName.h"

std::vector<int> RecordCounts(const QString& recordDatabase)
{
    std::vector<int> counts(RecordKinds().size(), -1);
    DbSession session(recordDatabase);
    if (!session.IsOpen())
        return counts;
    for (size_t i = 0; i < RecordKinds().size(); ++i) {
        DbRecordset records;
        // A table that cannot be read keeps its -1: its count is unknown, which the caller shows.
        if (session.Query(records,
                          QStringLiteral("select * from ") + SqlName::Known(RecordKinds()[i].name).InStatement()))
            counts[i] = records.RecordCount();
    }
    return counts;
}
