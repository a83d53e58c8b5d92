#pragma once

#include <QString>

// Copies a directory's files and subdirectories into another, existing directory. Tests prepare
// a semester once (preparing storage hashes a password) and copy it afresh for each test.
bool CopyDirectory(const QString& from, const QString& to);
