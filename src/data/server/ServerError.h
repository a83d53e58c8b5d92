#pragma once

#include <QString>

// A failure of the school server, as a value: what the user reads (Chinese, in the program's own
// words) and the server's own fields, kept for whoever must tell one failure from another.
struct ServerError
{
    QString sqlState; // five characters; empty for a failure before or outside a statement
    QString message; // for the user
    QString serverMessage; // the server's primary message, as it gave it
    QString detail;
    QString column;
    QString table;

    bool IsEmpty() const { return message.isEmpty(); }

    // From the fields of a refused statement: the typed-column refusals name the column as the
    // desktop engine does; the schema's own refusals (class LU) arrive in Chinese already.
    static ServerError FromFields(const QString& sqlState, const QString& serverMessage, const QString& detail,
                                  const QString& column, const QString& table);
    // A connection that could not be made, or broke; reason is libpq's text.
    static ServerError Connection(const QString& reason);
    // A refusal of our own, before anything reached the server.
    static ServerError Client(const QString& message);
};

// The SQLSTATE codes the schema raises (class LU is not used by PostgreSQL).
namespace ServerState {

inline constexpr const char* kStaleRow = "LU001"; // the record changed since it was read
inline constexpr const char* kRowGone = "LU002"; // the record was deleted since it was read
inline constexpr const char* kPermissionDenied = "LU003"; // the permission matrix forbids it
inline constexpr const char* kNotAdministrator = "LU004";
inline constexpr const char* kBadInput = "LU005";
inline constexpr const char* kDuplicateAccount = "LU006";
inline constexpr const char* kNoAccount = "LU007";
inline constexpr const char* kSemesterTaken = "LU008"; // an upload's semester is on the server already
inline constexpr const char* kTakenValue = "LU009"; // a kind's unique column holds the value already

} // namespace ServerState
