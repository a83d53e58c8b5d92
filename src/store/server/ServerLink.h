#pragma once

#include "Result.h"

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>

class ServerConnection;

// The run's one connection to the school server, shared by its stores, as the logged-in teacher's
// own role. A store may be called off the window's thread (an import, an export) while the window
// reads a page, and a connection runs one statement at a time: every use holds Lock().
class ServerLink
{
public:
    explicit ServerLink(std::unique_ptr<ServerConnection> connection);
    ~ServerLink();
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    [[nodiscard]] std::unique_lock<std::mutex> Lock() { return std::unique_lock(m_mutex); }
    // Call with the lock held.
    ServerConnection& Connection() { return *m_connection; }
    // The server's number of the semester of that name (semesters are found by name on the server;
    // their numbers never change, so each is asked once). Call with the lock held.
    Result<qint64> SemesterId(const QString& name);

private:
    std::unique_ptr<ServerConnection> m_connection;
    std::mutex m_mutex;
    QHash<QString, qint64> m_semesterIds;
};
