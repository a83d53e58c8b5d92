#pragma once

#include <QString>

// The paths of one semester: its directory under ePack and the files in it.
struct SemesterStore
{
    QString directory;
    QString database; // database/default.mdb: the student register and the class records
    QString timetableDatabase; // database/timetable.mdb
    QString permissionDatabase; // database/permission.mdb: one permission table per user group
    QString classMeetingDirectory; // classmeeting: files archived with class meetings

    // The paths of the semester whose directory is given (nothing is created).
    static SemesterStore InDirectory(const QString& directory);
    bool IsEmpty() const { return directory.isEmpty(); }
};
