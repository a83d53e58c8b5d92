#pragma once

// Paging of one record kind in the record grid.
struct PageState
{
    int currentPage = 0;
    int pageCount = 0;
    int recordCount = 0;
    int rowsPerPage = 0;
};

// Where a click in a report-style grid landed.
struct CellHit
{
    int x = 0;
    int y = 0;
    int flags = 0;
    int row = -1; // -1: no row
    int column = -1;
};
