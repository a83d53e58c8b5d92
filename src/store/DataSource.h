#pragma once

#include "AccountStore.h"
#include "PermissionStore.h"
#include "RecordStore.h"
#include "SemesterCatalog.h"
#include "SemesterFiles.h"
#include "StatisticsStore.h"

#include <memory>

// The stores of one run, on one engine: made once at start from the program's paths and settings
// and handed to the windows, which know nothing of files or statements.
class DataSource
{
public:
    virtual ~DataSource() = default;

    virtual AccountStore& Accounts() = 0;
    virtual SemesterCatalog& Semesters() = 0;
    // The records and the rights of one semester.
    virtual std::unique_ptr<RecordStore> Records(const SemesterFiles& semester) = 0;
    virtual std::unique_ptr<PermissionStore> Permissions(const SemesterFiles& semester) = 0;
    // The sums of one semester's records.
    virtual std::unique_ptr<StatisticsStore> Statistics(const SemesterFiles& semester) = 0;
};
