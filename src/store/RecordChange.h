#pragma once

#include "RecycledRecord.h"
#include "StoredRecord.h"

#include <QList>
#include <QString>

// What one change did to a kind's records: the records it touched as they were before and after
// it, with their stored positions, and the recycle bin's entries it removed and added. Putting one
// side in place of the other takes the change back (Before) or makes it again (After).
struct RecordChange
{
    enum class Side
    {
        Before,
        After,
    };

    QString kind;
    QList<StoredRecord> before;
    QList<StoredRecord> after;
    QList<RecycledRecord> recycledBefore;
    QList<RecycledRecord> recycledAfter;

    const QList<StoredRecord>& Records(Side side) const { return side == Side::Before ? before : after; }
    const QList<RecycledRecord>& Recycled(Side side) const
    {
        return side == Side::Before ? recycledBefore : recycledAfter;
    }
    bool IsEmpty() const
    {
        return before.isEmpty() && after.isEmpty() && recycledBefore.isEmpty() && recycledAfter.isEmpty();
    }
};
