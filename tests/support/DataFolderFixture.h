#pragma once

#include "BackupSource.h"

#include <QMap>
#include <QString>

// A data folder as Lumora keeps it, made without the program's windows: set.ini and settings.ini,
// term.mdb with a row per semester, books.mdb, user.mdb keyed with kKey, semesters under ePack
// (default.mdb with the twelve record tables and their rows, timetable.mdb, permission.mdb,
// classmeeting files), textbook resource files (named with spaces, quotes and Chinese, an empty
// folder among them), the template workbook and an earlier version's kept file under
// legacy-backup. The backup folder holds an older archive, which a backup must leave out.
class DataFolderFixture
{
public:
    struct Shape
    {
        int semesters = 2;
        int recordsPerSemester = 24; // spread over the twelve kinds
        qint64 resourceBytes = 256 * 1024; // random bytes, half in files that are stored as they are
    };

    static constexpr const char* kKey = "k'ey]";

    static bool Build(const QString& root, const Shape& shape, QString& error);
    static QString SemesterName(int index);
    // What a backup of the folder takes, as the program gives it.
    static BackupSource Source(const QString& root);

    // Every file and folder of the data folder (less the backup folder and the program's lock):
    // a folder maps to "", a database file to the text of all its tables' rows, any other file to
    // its SHA-256. Two folders with the same map hold the same data.
    static QMap<QString, QString> Contents(const QString& root);
};
