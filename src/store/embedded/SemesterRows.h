#pragma once

#include <QString>

// The rows of one semester in the semester list (学期信息 in term.mdb), copied from one file to
// another: restoring a semester alone brings its row back with its folder.
namespace SemesterRows {

// In target (a file of the restore's own, not yet in place), replaces the rows named semester by
// those of source, in one transaction: all of them or none. When source has none, target keeps
// its own. Answers false with the reason.
bool Replace(const QString& target, const QString& source, const QString& semester, QString& error);

// Leaves in target only the rows named semester, in one transaction.
bool KeepOnly(const QString& target, const QString& semester, QString& error);

} // namespace SemesterRows
