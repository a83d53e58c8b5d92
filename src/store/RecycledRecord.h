#pragma once

#include "StoredRecord.h"

#include <QDateTime>
#include <QString>

// A deleted record kept in the semester's recycle bin until it is restored or the bin is emptied.
struct RecycledRecord
{
    qint64 id = 0; // the entry's own number in the bin
    QString kind;
    StoredRecord record; // as it was stored before it was deleted
    QString deletedBy;
    QDateTime deletedAt;

    bool operator==(const RecycledRecord&) const = default;
};
