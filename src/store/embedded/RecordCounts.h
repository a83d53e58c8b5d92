#pragma once

#include <QString>

#include <vector>

// How many records each kind holds in a semester's record database, in the order of RecordKinds();
// -1 for a kind whose table cannot be read, and for every kind when the file does not open.
std::vector<int> RecordCounts(const QString& recordDatabase);
