/*
 * Gathers the files a semester's group permission tables are given from, with a lookup from a
 * semester name to that semester's permission database.
 */
#include "GroupTablesOf.h"

#include "ProgramState.h"
#include "SemesterRules.h"
#include "SemesterStore.h"

GroupTableFiles GroupTablesOf(const ProgramState& state, const SemesterStore& semester)
{
    const StoragePaths paths = state.paths;
    return {paths.userDatabase, state.settings.databasePassword, paths.termDatabase, semester.permissionDatabase,
            [paths](const QString& name) {
                // A name the semester rules reject gives an empty path rather than a directory.
                return SemesterRules::IsUsableName(name)
                    ? SemesterStore::InDirectory(paths.SemesterDirectory(name)).permissionDatabase
                    : QString();
            }};
}
