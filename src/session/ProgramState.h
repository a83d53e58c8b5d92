#pragma once

#include "PageState.h"
#include "Settings.h"
#include "StoragePaths.h"
#include "UserContext.h"

#include <QString>

#include <vector>

// Everything the program keeps for the whole run, owned by main() and handed to the windows
// that need it. There are no globals.
class ProgramState
{
public:
    ProgramState(StoragePaths storagePaths, Settings programSettings);

    UserContext user;
    const StoragePaths paths;
    const Settings settings;

    // The paging of a record kind; nullptr for a name that is no record kind.
    PageState* Page(const QString& kind);

    // Hit records of the three report-style grids.
    CellHit recordGridHit;
    CellHit timetableHit;
    CellHit permissionHit;

private:
    std::vector<PageState> m_pages; // in the order of RecordKinds()
};
