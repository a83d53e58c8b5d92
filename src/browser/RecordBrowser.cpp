#include "RecordBrowser.h"

#include "CellEditCommands.h"
#include "ColumnWidthKeeper.h"
#include "FieldSearch.h"
#include "ModalRunner.h"
#include "PermissionCheck.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "RecordActions.h"
#include "RecordCommands.h"
#include "RecordKinds.h"
#include "RecordPaste.h"
#include "RecordStore.h"
#include "RecordToolbar.h"
#include "ReportFailure.h"
#include "SearchBar.h"

#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

RecordBrowser::RecordBrowser(ProgramState& state, Prompter& prompter, ModalRunner& runner, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_prompter(prompter)
{
    m_toolbar = new RecordToolbar(this);
    m_toolbar->ListenForShortcutsIn(this);
    m_searchBar = new SearchBar(this);
    // The grid in its frame.
    auto* listFrame = new QFrame(this);
    listFrame->setObjectName(QStringLiteral("外形框_右"));
    listFrame->setFrameShape(QFrame::StyledPanel);
    m_grid = new RecordGrid(listFrame);
    auto* listLayout = new QVBoxLayout(listFrame);
    listLayout->setContentsMargins(1, 1, 1, 1);
    listLayout->addWidget(m_grid);
    m_pagingBar = new PagingBar(this);
    m_commands = new RecordCommands(*this, state, prompter, runner);
    m_cellEdits = new CellEditCommands(*this, *m_grid, *m_commands, state, prompter);
    m_paste = new RecordPaste(*this, state, prompter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_searchBar);
    layout->addWidget(listFrame, 1);
    layout->addWidget(m_pagingBar);

    QSlider* fontSlider = m_toolbar->FontSlider();
    m_grid->ApplyFontStep(fontSlider->value());
    m_columnWidths = new ColumnWidthKeeper(*m_grid, state.paths.settingsIni, fontSlider->value());
    connect(fontSlider, &QSlider::valueChanged, this, [this](int position) {
        m_grid->ApplyFontStep(position);
        m_columnWidths->FontChanged(position);
        emit navigationResetRequested();
        MeasureRowHeight();
    });
    connect(m_toolbar, &RecordToolbar::commandTriggered, this, &RecordBrowser::RunRecordCommand);
    connect(m_searchBar, &SearchBar::searchRequested, this, &RecordBrowser::RunSearch);
    connect(m_searchBar, &SearchBar::clearRequested, this, &RecordBrowser::ClearConditions);
    connect(m_searchBar, &SearchBar::quickSearchRequested, this, &RecordBrowser::RunQuickSearch);
    connect(m_pagingBar, &PagingBar::pageRequested, this, &RecordBrowser::MovePage);
    connect(m_pagingBar, &PagingBar::classChosen, this, &RecordBrowser::ApplyClassFilter);
    connect(m_grid, &RecordGrid::cellDoubleClicked, m_cellEdits, &CellEditCommands::Begin);
    connect(m_grid, &RecordGrid::editCommitted, m_cellEdits, &CellEditCommands::End);
    connect(m_grid, &RecordGrid::pasteRequested, m_paste, &RecordPaste::Paste);
    connect(m_grid, &RecordGrid::sortRequested, this, &RecordBrowser::SortByColumn);
    connect(m_grid, &RecordGrid::pageRequested, this, &RecordBrowser::MovePage);
    MeasureRowHeight();
}

RecordBrowser::~RecordBrowser()
{
    // QWidget's destructor closes the pane while its parts still live: the focus leaving an edit in
    // progress would then call back into a pane already destroyed. The edit is dropped, as closing
    // the window always dropped it. The columns going with the grid are no widths the person gave.
    for (const QObject* part : std::initializer_list<const QObject*> {m_toolbar, m_searchBar, m_grid, m_pagingBar}) {
        for (const QObject* listener : std::initializer_list<const QObject*> {this, m_cellEdits, m_paste})
            disconnect(part, nullptr, listener, nullptr);
    }
    disconnect(m_grid->horizontalHeader(), nullptr, m_columnWidths, nullptr);
}

QToolBar* RecordBrowser::Toolbar() const
{
    return m_toolbar->Bar();
}

int RecordBrowser::RowHeight() const
{
    return m_grid->RowHeight();
}

void RecordBrowser::RunRecordCommand(RecordActionId id)
{
    if (id == RecordActionId::QuickSearch)
        m_searchBar->FocusQuickSearch();
    else
        m_commands->Run(id);
}

void RecordBrowser::RunQuickSearch(const QString& text)
{
    m_state.user.currentAction = QStringLiteral("查询");
    const RecordKind* kind = CurrentKind();
    if (!kind || !MayView(*kind))
        return;
    // Within the class filter or field search shown.
    ListQuery query = m_listQuery.kind == kind->name ? m_listQuery : TableQuery(kind->name);
    query.query.quickText = text.trimmed();
    m_listQuery = query;
    ShowQuery(m_listQuery, *m_state.Page(kind->name));
}

void RecordBrowser::ClearRecordList()
{
    m_grid->Empty();
    m_grid->ShowHint({});
    m_pagingBar->ShowNoPage();
}

void RecordBrowser::ShowKind(const QString& kind)
{
    RebuildColumns(kind);
    RefillClassFilter(kind);
    LoadFirstPage(kind);
}

void RecordBrowser::RebuildColumns(const QString& kind)
{
    // The order stays while the same kind is shown again (after an edit, an entry form).
    const bool sameKind = kind == m_grid->ColumnsKind();
    if (const RecordKind* found = FindRecordKind(kind))
        m_columnWidths->ShowColumns(*found);
    else
        m_grid->Empty();
    if (sameKind) {
        SetSort(m_sort);
    } else {
        SetSort(std::nullopt);
        m_searchBar->ClearQuickText();
    }
}

void RecordBrowser::RefillClassFilter(const QString& kind)
{
    const RecordKind* found = FindRecordKind(kind);
    QList<int> classes;
    if (found && found->FindColumn(QStringLiteral("班级"))) {
        // A record database that cannot be read offers no classes; the page shown with them says why.
        if (const Result<QList<int>> read = m_state.Records().Classes(kind))
            classes = *read;
    }
    m_pagingBar->ShowClasses(classes);
}

ListQuery RecordBrowser::TableQuery(const QString& kind)
{
    return {kind, {}, true};
}

ListQuery RecordBrowser::ShownQuery() const
{
    if (const RecordKind* kind = CurrentKind(); kind && m_shownQuery.IsEmpty())
        return TableQuery(kind->name);
    return m_shownQuery;
}

void RecordBrowser::LoadFirstPage(const QString& kind, ReadFailure failure)
{
    PageState* page = m_state.Page(kind);
    if (!page)
        return;
    // An empty "0/0" alone would pass a damaged, missing or held file off as an empty table.
    if (const QString why = LoadFirstPage(TableQuery(kind), *page); !why.isEmpty() && failure == ReadFailure::Report)
        ReportFailure(m_prompter, this, QStringLiteral("记录没有读出"), why);
}

QString RecordBrowser::LoadFirstPage(const ListQuery& unsorted, PageState& page)
{
    const ListQuery source = Sorted(unsorted);
    m_shownQuery = source;
    page.rowsPerPage = m_grid->RowsPerPage();
    std::optional<RecordPage> shown;
    QString why;
    if (source.opens) {
        Result<RecordPage> answer = m_state.Records().Page({source.kind, source.query, 1, page.rowsPerPage});
        if (answer)
            shown = std::move(answer).Value();
        else
            why = answer.Error();
    }
    m_shownBoundary = shown ? shown->boundary : std::nullopt;
    const int count = shown ? shown->recordCount : 0;
    page.currentPage = count > 0 ? 1 : 0;
    page.recordCount = count;
    page.pageCount = (count + page.rowsPerPage - 1) / page.rowsPerPage;
    m_grid->ShowRows(shown ? shown->rows : QList<QStringList>());
    // An empty register, read as such (not narrowed by a search), says how to fill it.
    const bool emptyRegister = shown && count == 0 && source.kind == u"学生信息"
        && source.query.classNumber == std::nullopt && !source.query.condition && source.query.quickText.isEmpty();
    m_grid->ShowHint(emptyRegister ? QStringLiteral("学生名单为空：点“导入”从 Excel 导入，或点“新增”逐个添加\n"
                                                    "导入用的模板在：%1")
                                         .arg(QDir::toNativeSeparators(m_state.paths.templateWorkbook))
                                   : QString());
    RefillFieldChoice(shown ? shown->columns : QStringList(), shown.has_value());
    m_pagingBar->ShowPage(page, true);
    return why;
}

void RecordBrowser::MovePage(PageCommand command)
{
    const RecordKind* kind = CurrentKind();
    if (!kind || !MayView(*kind))
        return;
    PageState& page = *m_state.Page(kind->name);
    if (command == PageCommand::First)
        page.currentPage = 1;

    // Paging stays within a search; after a refused search that is still the source shown.
    ListQuery source = Sorted(TableQuery(kind->name));
    if (command != PageCommand::Jump && m_state.user.currentAction == u"查询" && !m_shownQuery.IsEmpty())
        source = m_shownQuery;

    std::optional<RecordPage> shown;
    if (source.opens && page.rowsPerPage > 0) {
        const int target = m_pagingBar->TargetPage(command, page);
        // A page that cannot be read leaves the grid as it was; the next load of the kind says why.
        // The page next to the one shown is read on from its edge where the store tells it.
        if (Result<RecordPage> answer
            = m_state.Records().Page({source.kind, source.query, target, page.rowsPerPage, m_shownBoundary});
            answer && answer->recordCount > 0) {
            shown = std::move(answer).Value();
            m_shownBoundary = shown->boundary;
            page.currentPage = target;
            m_grid->ShowRows(shown->rows);
        }
    }
    m_grid->setFocus();
    m_grid->selectRow(0);
    RefillFieldChoice(shown ? shown->columns : QStringList(), shown.has_value());
    m_pagingBar->ShowPage(page, command != PageCommand::First);
}

void RecordBrowser::MeasureRowHeight()
{
    m_grid->MeasureRowHeight();
}

void RecordBrowser::RunSearch()
{
    m_state.user.currentAction = QStringLiteral("查询");
    const RecordKind* kind = CurrentKind();
    if (!kind || !MayView(*kind))
        return;
    const FieldSearch search = FieldSearch::Read(*kind, m_searchBar->Field(), m_searchBar->Comparison(),
                                                 m_searchBar->Order(), m_searchBar->Text());
    switch (search.verdict) {
    case FieldSearch::Verdict::NoChoice:
        if (search.numericField) {
            m_prompter.ShowMessage(this, QStringLiteral("系统提示"), QStringLiteral("语法错误，请重新操作！"),
                                   MessageIcon::Warning);
        } else {
            m_prompter.ShowMessage(this, QStringLiteral("系统提示"), QStringLiteral("语法错误，请根据提示重新操作！"),
                                   MessageIcon::Warning);
            m_searchBar->ShowComparisons();
        }
        return;
    case FieldSearch::Verdict::NoColumn:
        return;
    case FieldSearch::Verdict::Query:
        break;
    }
    if (!search.refusal.isEmpty())
        m_prompter.ShowMessage(this, QStringLiteral("系统提示"), search.refusal, MessageIcon::Warning);
    // An order chosen here holds for this search only (跳转 still reads the table as stored); the
    // header shows it.
    if (search.query.query.order) {
        SetSort(std::nullopt);
        ShowSortArrow(search.query.query.order);
    }
    m_listQuery = search.query;
    m_listQuery.query.quickText = m_searchBar->QuickText().trimmed();
    ShowQuery(m_listQuery, *m_state.Page(kind->name));
}

void RecordBrowser::SortByColumn(int column)
{
    const RecordKind* kind = CurrentKind();
    if (!kind || !MayView(*kind))
        return;
    const QString name = kind->ColumnNames().value(column);
    if (name.isEmpty())
        return;
    const std::optional<RecordQuery::Order> current = Sorted(m_shownQuery).query.order;
    SetSort(RecordQuery::Order {name, current && current->column == name && !current->descending});
    // The source shown stays (the search, the filter, or the table), now read in the new order.
    const ListQuery shown = ShownQuery();
    ShowQuery(shown, *m_state.Page(kind->name));
}

void RecordBrowser::SetSort(const std::optional<RecordQuery::Order>& order)
{
    m_sort = order;
    ShowSortArrow(order);
}

void RecordBrowser::ShowSortArrow(const std::optional<RecordQuery::Order>& order)
{
    const RecordKind* kind = FindRecordKind(m_grid->ColumnsKind());
    const int column = order && kind ? static_cast<int>(kind->ColumnNames().indexOf(order->column)) : -1;
    m_grid->ShowSortArrow(column, order && order->descending);
}

ListQuery RecordBrowser::Sorted(ListQuery query) const
{
    if (m_sort)
        query.query.order = m_sort;
    return query;
}

void RecordBrowser::ShowQuery(const ListQuery& query, PageState& page)
{
    const QString why = LoadFirstPage(query, page);
    if (!why.isEmpty()) {
        ReportFailure(m_prompter, this, QStringLiteral("查询没有完成"), why);
    }
}

void RecordBrowser::ApplyClassFilter(const QString& entry)
{
    m_state.user.currentAction = QStringLiteral("查询");
    const RecordKind* kind = CurrentKind();
    if (!kind || !kind->FindColumn(QStringLiteral("班级")) || !MayView(*kind))
        return;
    ListQuery query = TableQuery(kind->name);
    if (entry != u"全部") {
        bool isNumber = false;
        query.query.classNumber = entry.toInt(&isNumber);
        query.opens = isNumber;
        query.shownClass = entry;
    }
    query.query.quickText = m_searchBar->QuickText().trimmed();
    m_listQuery = query;
    ShowQuery(m_listQuery, *m_state.Page(kind->name));
}

void RecordBrowser::ClearConditions()
{
    m_searchBar->Clear();
    m_pagingBar->ChooseAllClasses();
    SetSort(std::nullopt);
    const RecordKind* kind = CurrentKind();
    if (!kind || !MayView(*kind))
        return;
    m_state.user.currentAction = QStringLiteral("查看");
    LoadFirstPage(kind->name);
}

bool RecordBrowser::MayView(const RecordKind& kind)
{
    if (CheckPermission(kind.name, QStringLiteral("查看"), m_state.user, m_prompter, this) == u"允许")
        return true;
    // The rows shown are of a kind this user may not view (the rights changed, or the permission
    // file cannot be read): they go.
    ClearRecordList();
    return false;
}

const RecordKind* RecordBrowser::CurrentKind() const
{
    // A kind refused by the permission check is current while the grid still shows the one before;
    // its rows must not be mixed into the other kind's columns.
    const RecordKind* kind = FindRecordKind(m_state.user.currentKind);
    return kind && kind->name == m_grid->ColumnsKind() ? kind : nullptr;
}

void RecordBrowser::RefillFieldChoice(const QStringList& columns, bool opened)
{
    QStringList fields = columns;
    if (!opened) {
        if (const RecordKind* kind = FindRecordKind(m_grid->ColumnsKind()))
            fields = kind->ColumnNames();
    }
    m_searchBar->OfferFields(fields);
}
