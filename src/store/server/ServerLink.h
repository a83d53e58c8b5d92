#pragma once

#include "HeldLink.h"
#include "Result.h"

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>

class ServerConnection;

// The run's one connection to the school server, shared by its stores, as the logged-in teacher's
// own role. A store may be called off the window's thread (an import, an export) while the window
// reads a page, and a connection runs one statement at a time: every use goes through a
// HeldLink, which holds the lock.
class ServerLink
{
public:
    explicit ServerLink(std::unique_ptr<ServerConnection> connection);
    ~ServerLink();
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    // The connection, held for one call that needs no semester.
    HeldLink Hold();
    // The connection, held for one call in the semester of that name, or why there is none.
    Result<HeldLink> InSemester(const QString& name);

private:
    std::unique_ptr<ServerConnection> m_connection;
    std::mutex m_mutex;
    // Semesters are found by name on the server; their numbers never change, so each is asked once.
    QHash<QString, qint64> m_semesterIds;
};
