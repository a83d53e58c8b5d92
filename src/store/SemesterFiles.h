#pragma once

#include <QString>

// Which semester a semester's stores serve: its name, and where the embedded engine keeps its
// records and its rights.
struct SemesterFiles
{
    QString name;
    QString recordDatabase;
    QString permissionDatabase;
};
