#pragma once

#include <QtGlobal>

#include <mutex>

class ServerConnection;

// The run's connection held by one store call: the link's lock is kept for as long as this lives,
// so that no other call's statements come in between; held for a semester, it also carries that
// semester's number on the server. Made by ServerLink only; keep it no longer than the call.
class HeldLink
{
public:
    ServerConnection& Connection() const { return *m_connection; }
    // Only when held through ServerLink::InSemester; 0 otherwise.
    qint64 SemesterId() const { return m_semesterId; }

private:
    friend class ServerLink;
    HeldLink(std::unique_lock<std::mutex> lock, ServerConnection& connection, qint64 semesterId)
        : m_lock(std::move(lock))
        , m_connection(&connection)
        , m_semesterId(semesterId)
    {
    }

    std::unique_lock<std::mutex> m_lock;
    ServerConnection* m_connection;
    qint64 m_semesterId;
};
