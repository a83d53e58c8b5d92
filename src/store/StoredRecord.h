#pragma once

#include <QVariantList>

// One record as it is stored: its position in the kind's table (the stored order a kind without
// an order shows) and one value per column of the kind, in table order.
struct StoredRecord
{
    qint64 position = 0;
    QVariantList values;

    bool operator==(const StoredRecord&) const = default;
};
