#pragma once

#include "ServerAddress.h"
#include "ServerConnection.h"
#include "ServerDataSource.h"

#include <QString>

#include <memory>

// A school database of its own on the test server that scripts/school-server.sh started (its
// folder in LUMORA_TEST_SERVER), with the schema and, unless it is to have no accounts, the
// administrator 校长; dropped with its roles when it goes. Without the server, making one fails
// the test: these tests never pass by not running.
class ServerSchool
{
public:
    static inline const QString kAdministrator = QStringLiteral("校长");
    static inline const QString kPassword = QStringLiteral("Kennwort-1");

    explicit ServerSchool(bool withAdministrator = true);
    ~ServerSchool();
    ServerSchool(const ServerSchool&) = delete;
    ServerSchool& operator=(const ServerSchool&) = delete;

    // One school for the tests of records and rights, each in a semester of its own: a school
    // takes seconds to make. Dropped when the tests end.
    static ServerSchool& Shared();

    bool IsReady() const { return m_superuser != nullptr; }
    ServerConnection& Superuser() { return *m_superuser; }
    ServerAddress Address() const;
    // The technician's own connection (a superuser's, over the server's socket).
    std::unique_ptr<ServerConnection> Technician() const;
    // A data source on an account's own login (the administrator's unless named).
    std::unique_ptr<ServerDataSource> Source(const QString& account = kAdministrator);
    // A new semester with classes 1 to 9 (grade 高一); its name.
    QString NewSemester();
    // An account of the group 班主任 (password kPassword) teaching the class of the semester.
    void AddTeacher(const QString& account, const QString& semester, int classNumber);

private:
    QString m_database;
    std::unique_ptr<ServerConnection> m_superuser;
    int m_semesters = 0;
};
