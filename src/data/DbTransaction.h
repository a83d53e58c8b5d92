#pragma once

#include "DbConnection.h"
#include "Result.h"

// A transaction on an open connection, rolled back when the guard goes unless Commit() ran: all
// of its changes or none. The only way the program begins a transaction.
//
// Nesting: a guard taken while another is active on the same connection is a savepoint inside it.
// Committing the inner one keeps its changes only as part of the outer one; rolling it back (or
// letting it go) undoes its own changes and leaves the outer one running.
class DbTransaction
{
public:
    explicit DbTransaction(DbConnection& connection);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

    // Done, or why the transaction did not begin (then nothing is rolled back either).
    const Outcome& Begun() const { return m_begun; }
    // Keeps the changes; after a failure they are rolled back as the guard goes.
    Outcome Commit();

private:
    DbConnection& m_connection;
    Outcome m_begun;
    bool m_finished = false;
};
