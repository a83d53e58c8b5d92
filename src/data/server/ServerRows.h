#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

// The rows a statement answered, read whole (a page, never a table): integers as qlonglong,
// dates as QDate, times as QDateTime, yes/no as bool, NULL as an invalid QVariant, everything
// else as QString.
class ServerRows
{
public:
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    QString ColumnName(int column) const { return m_columns.value(column); }
    // -1 when no column has that name.
    int ColumnIndex(const QString& name) const { return static_cast<int>(m_columns.indexOf(name)); }
    QVariant Value(int row, int column) const;
    QVariant Value(int row, const QString& column) const { return Value(row, ColumnIndex(column)); }

    void SetColumns(const QStringList& columns) { m_columns = columns; }
    void AddRow(QVariantList values) { m_rows.push_back(std::move(values)); }

private:
    QStringList m_columns;
    std::vector<QVariantList> m_rows;
};
