#pragma once

#include "SemesterCatalog.h"

// The semesters in term.mdb (the embedded engine). Every call opens the file and closes it again
// before it returns.
class EmbeddedSemesterCatalog : public SemesterCatalog
{
public:
    explicit EmbeddedSemesterCatalog(QString databasePath);

    Result<QList<Semester>> Semesters() override;
    Result<bool> Exists(const QString& name) override;
    Outcome Add(const Semester& semester) override;

private:
    QString m_databasePath;
};
