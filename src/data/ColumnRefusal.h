#pragma once

#include <QString>

// What the user reads when a typed column (INTEGER, DATE) refuses a value: the same words from
// either engine, naming the column.
QString ColumnRefusalMessage(const QString& column);
