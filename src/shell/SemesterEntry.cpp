#include "SemesterEntry.h"

#include "ProgramState.h"
#include "SemesterRules.h"
#include "StartMemory.h"
#include "Storage.h"

namespace SemesterEntry {

QStringList Enter(ProgramState& state, const QString& name)
{
    // A semester of the school server has no folder on this PC: its records are the server's.
    if (state.OnServer()) {
        const Result<DataSource*> data = state.ServerData();
        if (!data)
            return {data.Error()};
        state.user.semester = SemesterStore {};
        state.user.semester.directory = name;
        state.user.guideMode = false;
        StartMemory(state.paths.settingsIni).RememberSemester(state.user.userName, name);
        return {};
    }
    // Rows written by other programs, or a remembered name, may not stay inside ePack.
    if (!SemesterRules::IsUsableName(name))
        return {QStringLiteral("“%1”不能用作学期目录的名称").arg(name)};
    // A semester entered with a database missing, or without the permission table of a group,
    // would show empty lists or let the group do there what it may not elsewhere.
    const SemesterStore current = state.user.semester;
    const QStringList problems = Storage::PrepareSemester(state, state.paths.SemesterDirectory(name));
    if (!problems.isEmpty()) {
        state.user.semester = current;
        return problems;
    }
    state.user.guideMode = false;
    StartMemory(state.paths.settingsIni).RememberSemester(state.user.userName, name);
    return {};
}

} // namespace SemesterEntry
