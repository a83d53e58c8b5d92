#pragma once

#include "RecordChange.h"

#include <QObject>
#include <QString>

// Where the changes made to the records in this run are told, for the windows that take them back
// and make them again. One for the run; it keeps nothing itself.
class RecordHistory : public QObject
{
    Q_OBJECT

signals:
    // A change made to the records of the semester in that database file, with the caption that
    // names it ("删除 考勤管理 3 条"). Emitted on the thread that made the change (an import runs
    // off the window's thread), so a window connects to it queued or automatically.
    void changeRecorded(const QString& semesterDatabase, const RecordChange& change, const QString& caption);
};
