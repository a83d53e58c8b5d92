#pragma once

#include "SemesterCatalog.h"

class ServerLink;

// The school's semesters on the school server (lumora.semesters). Everyone reads them; only an
// administrator adds one (the server's row-level security refuses anyone else).
class ServerSemesterCatalog : public SemesterCatalog
{
public:
    explicit ServerSemesterCatalog(ServerLink& link);

    Result<QList<Semester>> Semesters() override;
    Result<bool> Exists(const QString& name) override;
    Outcome Add(const Semester& semester) override;

private:
    ServerLink& m_link;
};
