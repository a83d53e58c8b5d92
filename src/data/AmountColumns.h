#pragma once

#include "Result.h"

#include <QString>

#include <functional>

// Files of earlier versions keep the class funds' 金额 as whole 元 in an INTEGER column, which
// refuses 角 and 分. Widening rebuilds each such table of the record database with the amount
// type, keeping every row, its order and every value; all tables in one transaction, all or
// nothing. A file already widened is left untouched, so the widening runs once.
namespace AmountColumns {

// Called after each statement of the rebuild, in the transaction; for the tests that cut a
// widening short.
using StepDone = std::function<void(int step)>;

// Done (also when nothing needed widening), or why the file was left as it was.
Outcome Widen(const QString& databasePath, const StepDone& stepDone = {});

} // namespace AmountColumns
