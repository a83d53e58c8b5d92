#pragma once

#include <QString>
#include <QStringList>

// Where the rows of a printed table come from. A table is read more than once (to measure its
// columns, to count its pages, to paint them), each time from Restart on, and each reading must
// give the same rows in the same order. Only the row being read is ever held.
class TableRowSource
{
public:
    virtual ~TableRowSource() = default;

    // Goes back before the first row; false, with the reason, when the rows cannot be read.
    virtual bool Restart(QString& error) = 0;
    // The next row's texts; false after the last row, and when the next row cannot be read.
    virtual bool Next(QStringList& cells) = 0;
    // Why the reading stopped before its last row; empty when it reached the end.
    virtual QString StoppedBecause() const { return {}; }
    // A reading has ended, at the last row or before it: let go of what it held.
    virtual void Finish() { }
};
