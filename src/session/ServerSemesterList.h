#pragma once

#include "SemesterCatalog.h"

class ServerConnection;

// The semesters of the school server as the semester window lists them after a login in
// 学校服务器 mode, before the server's own stores are in use. Semesters are made on the server by
// an administrator or by an upload, never from this list.
class ServerSemesterList : public SemesterCatalog
{
public:
    explicit ServerSemesterList(ServerConnection& connection);

    Result<QList<Semester>> Semesters() override;
    // Names compare as the server compares them: without regard to the case of Latin letters.
    Result<bool> Exists(const QString& name) override;
    Outcome Add(const Semester& semester) override;

private:
    ServerConnection& m_connection;
};
