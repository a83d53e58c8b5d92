#pragma once

#include <QStringList>

class ProgramState;

// Entering a semester, from the semester window or straight after the login.
namespace SemesterEntry {

// Prepares the semester's directory and files and makes it the current semester; guide mode ends
// and the semester is remembered as the user's last. A semester that could not be prepared is not
// entered: the current semester stays, and the answer lists what went wrong (empty on success).
QStringList Enter(ProgramState& state, const QString& name);

} // namespace SemesterEntry
