#pragma once

class ServerConnection;

// A transaction on the school server, rolled back unless committed. The one nesting rule: the
// outermost one is a transaction (BEGIN ... COMMIT), every one opened inside it a savepoint, so an
// inner one that fails undoes only its own part and the outer one goes on. Inner ones end before
// outer ones (they are scoped objects).
class ServerTransaction
{
public:
    explicit ServerTransaction(ServerConnection& connection);
    ~ServerTransaction();
    ServerTransaction(const ServerTransaction&) = delete;
    ServerTransaction& operator=(const ServerTransaction&) = delete;

    // False when it could not begin; the reason is the connection's LastError().
    bool IsActive() const { return m_active; }
    bool Commit();
    bool Rollback();

private:
    bool End(bool commit);

    ServerConnection& m_connection;
    int m_level = 0; // 1 for the outermost
    bool m_active = false;
};
