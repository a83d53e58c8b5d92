/*
 * Builds a semester's paths by appending fixed relative names to its directory, which is used as
 * given. Nothing on disk is checked or made.
 */
#include "SemesterStore.h"

SemesterStore SemesterStore::InDirectory(const QString& directory)
{
    SemesterStore store;
    store.directory = directory;
    store.database = directory + QStringLiteral("/database/default.mdb");
    store.timetableDatabase = directory + QStringLiteral("/database/timetable.mdb");
    store.permissionDatabase = directory + QStringLiteral("/database/permission.mdb");
    store.classMeetingDirectory = directory + QStringLiteral("/classmeeting");
    return store;
}
