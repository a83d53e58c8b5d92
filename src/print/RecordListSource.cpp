/*
 * Reads a statement's rows for printing. Restart opens the database file and runs the statement
 * with its values. Next hands out the current row as texts and then moves on, and Finish closes
 * both.
 */
#include "RecordListSource.h"

#include "ListCellText.h"

RecordListSource::RecordListSource(QString database, QString statement, QVariantList values)
    : m_database(std::move(database))
    , m_statement(std::move(statement))
    , m_values(std::move(values))
{
}

RecordListSource::~RecordListSource()
{
    Finish();
}

bool RecordListSource::Restart(QString& error)
{
    // A Restart after an earlier reading closes that one and clears its stop reason, then starts
    // from fresh connection and recordset objects.
    Finish();
    m_stoppedBecause.clear();
    m_connection = DbConnection();
    m_records = DbRecordset();
    if (!m_connection.OpenDatabaseFile(m_database, QString(), false)) {
        error = QStringLiteral("记录数据库无法打开：") + m_connection.LastErrorText();
        return false;
    }
    m_records.Bind(m_connection);
    if (!m_records.Open(m_statement, m_values)) {
        error = QStringLiteral("记录无法读取：") + m_connection.LastErrorText();
        Finish();
        return false;
    }
    return true;
}

bool RecordListSource::Next(QStringList& cells)
{
    // Once a move has failed, no more rows come, even though the recordset stays open until
    // Finish.
    if (!m_stoppedBecause.isEmpty() || !m_records.IsOpen() || m_records.AtEof() || m_records.AbsolutePosition() < 1)
        return false;
    const int fieldCount = m_records.FieldCount();
    cells.clear();
    cells.reserve(fieldCount);
    for (int field = 0; field < fieldCount; ++field)
        cells << ListCellText(m_records, field);
    // The row read is given; the reading stops before the next one, and says why.
    if (!m_records.MoveNext())
        m_stoppedBecause = QStringLiteral("记录无法读取：") + m_connection.LastErrorText();
    return true;
}

void RecordListSource::Finish()
{
    if (m_records.IsOpen())
        m_records.Close();
    if (m_connection.IsOpen())
        m_connection.Close();
}
