#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A group's permission table as stored: its column names and its rows of texts in stored order.
struct PermissionMatrix
{
    QStringList columns;
    QList<QStringList> rows;
};
