#pragma once

#include "DbConnection.h"
#include "DbRecordset.h"
#include "TableRowSource.h"

#include <QVariantList>

// The rows of a statement on a semester's record database, each field written as the record list
// writes it. The only place where printing reads records: it opens the database at each Restart
// and lets go of it at Finish, so that the file is held only while a reading runs.
class RecordListSource : public TableRowSource
{
public:
    RecordListSource(QString database, QString statement, QVariantList values);
    ~RecordListSource() override;

    bool Restart(QString& error) override;
    bool Next(QStringList& cells) override;
    QString StoppedBecause() const override { return m_stoppedBecause; }
    void Finish() override;

private:
    QString m_database;
    QString m_statement;
    QVariantList m_values;
    DbConnection m_connection;
    DbRecordset m_records;
    QString m_stoppedBecause;
};
