#pragma once

#include <QString>

#include <functional>
#include <vector>

class ServerConnection;

// One numbered step of the school database's schema. Steps are history: once released, a step
// never changes; a change of the schema (a new column of a record kind included) is a new step.
struct SchemaStep
{
    int version;
    QString description;
    std::function<bool(ServerConnection&)> apply;
};

// Creates the school database's schema and brings it to the current version: from any earlier
// version, each step in one transaction together with its row in lumora.schema_version, so a
// database is always at one whole version. Runs as a superuser (the administration tool).
namespace ServerSchema {

const std::vector<SchemaStep>& Steps();
int CurrentVersion();
// 0 for a database without the schema; -1 when it cannot be read (the connection's LastError()).
int InstalledVersion(ServerConnection& connection);
// Applies the steps above the installed version, in order; stops at the first that fails,
// leaving the database at the version before it (the reason is the connection's LastError()).
// Two tools upgrading at once wait for each other.
bool Upgrade(ServerConnection& connection, const std::vector<SchemaStep>& steps = Steps());

} // namespace ServerSchema
