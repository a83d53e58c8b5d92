#pragma once

#include "Result.h"
#include "Semester.h"

#include <QList>
#include <QString>

// The semesters of the program (term.mdb, table 学期信息). Named SemesterCatalog because
// SemesterStore names the paths of one semester's files.
class SemesterCatalog
{
public:
    virtual ~SemesterCatalog() = default;

    // Every semester in stored order.
    virtual Result<QList<Semester>> Semesters() = 0;
    virtual Result<bool> Exists(const QString& name) = 0;
    // Adds the semester's row; a name that is taken already is refused and nothing is written.
    virtual Outcome Add(const Semester& semester) = 0;
};
