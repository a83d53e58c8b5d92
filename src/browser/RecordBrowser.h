#pragma once

#include "ListQuery.h"
#include "PageBoundary.h"
#include "PagingBar.h"
#include "RecordGrid.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class CellEditCommands;
class ColumnWidthKeeper;
class ModalRunner;
class PagingBar;
class ProgramState;
class Prompter;
class QTableWidget;
class QToolBar;
class RecordCommands;
class RecordPaste;
class RecordToolbar;
class SearchBar;
struct PageState;
struct RecordKind;
enum class RecordActionId;

// The right pane of the main window: the record toolbar with the font-size slider, the search
// bar, the record grid with its cell editor, and the paging bar with the class filter. It shows
// one record kind of the current semester a page at a time, read and changed through the
// semester's RecordStore; the parts present, this class decides what they show, and the commands
// (the toolbar's, editing in the grid, pasting into it) change the records.
class RecordBrowser : public QWidget
{
    Q_OBJECT

public:
    using PageCommand = ::PageCommand;

    RecordBrowser(ProgramState& state, Prompter& prompter, ModalRunner& runner, QWidget* parent = nullptr);
    ~RecordBrowser() override;

    // Empties the grid of rows and columns and resets the page label to "-/-".
    void ClearRecordList();

    // Shows the first page of a kind's table with the kind's columns and classes.
    void ShowKind(const QString& kind);
    void RebuildColumns(const QString& kind);
    void RefillClassFilter(const QString& kind);
    // Whether a table that cannot be read is still to be reported, or its failure was just shown.
    enum class ReadFailure
    {
        Report,
        AlreadyReported,
    };
    // Loads the first page of a kind's whole table.
    void LoadFirstPage(const QString& kind, ReadFailure failure = ReadFailure::Report);
    // Loads the first page of a query on the kind shown; page is that kind's paging. A source that
    // cannot be read shows no records; the answer says why, empty when it was read.
    QString LoadFirstPage(const ListQuery& source, PageState& page);
    // Every page command, search and class filter first asks the permission check for 查看 on the
    // kind shown.
    void MovePage(PageCommand command);
    // Reads the row height from the grid's layout and sizes the cell editor to it.
    void MeasureRowHeight();

    void RunSearch();
    // Shows the records of the kind (within the class filter or field search shown) that match
    // the quick search's text; an empty text shows them all again.
    void RunQuickSearch(const QString& text);
    // Sorts the whole list shown (every page, within the search or class filter shown) by a
    // column, ascending; by the same column again, the other way round.
    void SortByColumn(int column);
    void ApplyClassFilter(const QString& entry);
    void ClearConditions();

    // A command of the record toolbar (the table of record actions). One that reads or changes
    // records first asks the permission check for its permission; all act on the kind the grid shows.
    void RunRecordCommand(RecordActionId id);
    QToolBar* Toolbar() const;

    int RowHeight() const;
    const ListQuery& CurrentListQuery() const { return m_listQuery; }
    // The source of the rows shown: the latest search or filter, or the kind's table.
    ListQuery ShownQuery() const;
    RecordGrid* Grid() const { return m_grid; }
    // The current record kind when the grid shows its columns, else nullptr.
    const RecordKind* CurrentKind() const;

signals:
    // The font size changed: the navigation goes back to its root before the grid is re-measured.
    void navigationResetRequested();

private:
    // The permission check's 查看 for the kind shown, before a page, a search or a class filter
    // reads its rows; a refusal empties the grid.
    bool MayView(const RecordKind& kind);
    // The field names of the source shown; a source that could not be read offers the shown kind's
    // columns, so that the search bar stays usable.
    void RefillFieldChoice(const QStringList& columns, bool opened);
    // Runs a search or class-filter query, and says why when its source could not be read.
    void ShowQuery(const ListQuery& query, PageState& page);
    static ListQuery TableQuery(const QString& kind);
    // The order every read of the kind shown follows, shown by the header's arrow.
    void SetSort(const std::optional<RecordQuery::Order>& order);
    void ShowSortArrow(const std::optional<RecordQuery::Order>& order);
    ListQuery Sorted(ListQuery query) const;

    ProgramState& m_state;
    Prompter& m_prompter;
    ListQuery m_listQuery; // the latest search or class-filter selection
    ListQuery m_shownQuery; // the source of the rows shown
    std::optional<PageBoundary> m_shownBoundary; // where the page shown begins and ends, if the store says
    std::optional<RecordQuery::Order> m_sort; // the column the list is sorted by, if any

    RecordToolbar* m_toolbar;
    SearchBar* m_searchBar;
    RecordGrid* m_grid;
    PagingBar* m_pagingBar;
    RecordCommands* m_commands;
    CellEditCommands* m_cellEdits;
    RecordPaste* m_paste;
    ColumnWidthKeeper* m_columnWidths;
};
