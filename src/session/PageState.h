#pragma once

// Paging of one record kind in the record grid.
struct PageState
{
    int currentPage = 0;
    int pageCount = 0;
    int recordCount = 0;
    int rowsPerPage = 0;
};
