#pragma once

#include "Result.h"

#include <QString>

#include <functional>

class DbConnection;

// Builds a new database file for path: a blank file beside it is filled by fill, on an open
// connection inside one transaction, keyed with the password when one is given (and then readable
// by its owner only), and renamed onto path only once complete, replacing whatever was there.
// On a failure (fill's own reason, or the engine's) path is as it was and nothing is left beside it.
Outcome BuildDatabaseFile(const QString& path, const QString& password,
                          const std::function<Outcome(DbConnection& connection)>& fill);
