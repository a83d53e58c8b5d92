#include "RecordBrowser.h"

#include "AccessibleChoice.h"
#include "AmountText.h"
#include "DateText.h"
#include "ModalRunner.h"
#include "PermissionCheck.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "RecordKinds.h"
#include "RecordStore.h"
#include "ReportFailure.h"
#include "StudentForm.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

template <typename Widget> Widget* Named(Widget* widget, const QString& name, const QString& accessibleName = {})
{
    widget->setObjectName(name);
    if (!accessibleName.isEmpty())
        widget->setAccessibleName(accessibleName);
    return widget;
}

QPushButton* Button(const QString& name, const QString& text, QWidget* parent)
{
    auto* button = Named(new QPushButton(text, parent), name);
    button->setAccessibleName(QString(text).remove(u' '));
    return button;
}

// A choice without a label of its own, heard by what it is for.
QComboBox* Choice(const QString& name, const QStringList& items, const QString& accessibleName, QWidget* parent)
{
    auto* combo = Named(new QComboBox(parent), name);
    AccessibleChoice::Name(combo, accessibleName);
    combo->addItems(items);
    return combo;
}

// The operator of a choice such as "等于(=)": the text between the first "(" and the next ")".
QString ChoiceOperator(const QString& text)
{
    const qsizetype open = text.indexOf(u'(');
    if (open < 0)
        return {};
    const qsizetype close = text.indexOf(u')', open + 1);
    if (close < 0)
        return {};
    return text.mid(open + 1, close - open - 1);
}

constexpr int kFirstFontPoints = 8; // slider position 1 gives 9 points

} // namespace

RecordBrowser::RecordBrowser(ProgramState& state, Prompter& prompter, ModalRunner& runner, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_prompter(prompter)
    , m_runner(runner)
{
    // Toolbar, with the font-size slider at its end.
    m_toolbar = Named(new QToolBar(this), QStringLiteral("工具条_导航1"), QStringLiteral("记录工具条"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const QStringList commands
        = {QStringLiteral(" 新增 "), QStringLiteral(" 修改 "), QStringLiteral(" 删除 "), QStringLiteral(" 待定 "),
           QStringLiteral(" 打印 "), QStringLiteral(" 导入"),  QStringLiteral(" 导出 "), QStringLiteral(" 字号")};
    for (const QString& command : commands) {
        if (!m_toolbar->actions().isEmpty())
            m_toolbar->addSeparator();
        m_toolbar->addAction(command);
    }
    m_fontSlider = Named(new QSlider(Qt::Horizontal, this), QStringLiteral("滑块条1"), QStringLiteral("字号"));
    m_fontSlider->setRange(1, 5);
    m_fontSlider->setValue(2);
    m_fontSlider->setPageStep(1);
    m_fontSlider->setFixedWidth(80);
    auto* toolRow = new QHBoxLayout;
    toolRow->addWidget(m_toolbar, 1);
    toolRow->addWidget(m_fontSlider);

    // Search bar.
    m_fieldChoice = Choice(QStringLiteral("组合框_字段名"), {QStringLiteral("暂无")}, QStringLiteral("查询字段"), this);
    m_conditionChoice = Choice(
        QStringLiteral("组合框_条件"),
        {QStringLiteral("无(*)"), QStringLiteral("等于(=)"), QStringLiteral("大于(>)"), QStringLiteral("小于(<)")},
        QStringLiteral("查询条件"), this);
    m_orderChoice = Choice(QStringLiteral("组合框_排序"),
                           {QStringLiteral("无(*)"), QStringLiteral("升序(ASC)"), QStringLiteral("降序(DESC)")},
                           QStringLiteral("排序方式"), this);
    m_searchText = Named(new QLineEdit(this), QStringLiteral("编辑框_查找"), QStringLiteral("查询内容"));
    m_searchButton = Button(QStringLiteral("按钮_查询"), QStringLiteral("查 询"), this);
    m_clearConditionsButton = Button(QStringLiteral("按钮_清空条件"), QStringLiteral("清空条件"), this);
    auto* searchRow = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*> {m_fieldChoice, m_conditionChoice, m_orderChoice})
        searchRow->addWidget(w);
    searchRow->addWidget(m_searchText, 1);
    searchRow->addWidget(m_searchButton);
    searchRow->addWidget(m_clearConditionsButton);

    // The grid in its frame, with the cell editor laid over it when a cell is edited.
    auto* listFrame = Named(new QFrame(this), QStringLiteral("外形框_右"));
    listFrame->setFrameShape(QFrame::StyledPanel);
    m_grid = Named(new QTableWidget(listFrame), QStringLiteral("超级列表框1"), QStringLiteral("记录列表"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_cellEditor
        = Named(new QLineEdit(m_grid->viewport()), QStringLiteral("编辑框_修改"), QStringLiteral("单元格编辑框"));
    m_cellEditor->hide();
    auto* listLayout = new QVBoxLayout(listFrame);
    listLayout->setContentsMargins(1, 1, 1, 1);
    listLayout->addWidget(m_grid);

    // Paging bar with the class filter.
    auto* pagingBar = Named(new QFrame(this), QStringLiteral("外形框_下"));
    m_classFilter = Choice(QStringLiteral("组合框1"), {QStringLiteral("全部")}, QStringLiteral("班级筛选"), pagingBar);
    m_firstPageButton = Button(QStringLiteral("按钮_首页"), QStringLiteral("首  页"), pagingBar);
    m_previousPageButton = Button(QStringLiteral("按钮_上一页"), QStringLiteral("上一页"), pagingBar);
    m_nextPageButton = Button(QStringLiteral("按钮_下一页"), QStringLiteral("下一页"), pagingBar);
    m_lastPageButton = Button(QStringLiteral("按钮_尾页"), QStringLiteral("尾  页"), pagingBar);
    m_pageNumber
        = Named(new QLineEdit(QStringLiteral("1"), pagingBar), QStringLiteral("编辑框1"), QStringLiteral("跳转页码"));
    m_pageNumber->setFixedWidth(48);
    m_jumpButton = Button(QStringLiteral("按钮_跳转"), QStringLiteral("跳  转"), pagingBar);
    // A label is read out by its text; a name would replace "1/4 ＆80条" with the word "分页提示".
    m_pageLabel = Named(new QLabel(QStringLiteral("-/-"), pagingBar), QStringLiteral("透明标签_分页提示"));
    m_pageLabel->setAccessibleDescription(QStringLiteral("分页提示：当前页/总页数 ＆记录数"));
    auto* pagingRow = new QHBoxLayout(pagingBar);
    pagingRow->setContentsMargins(2, 2, 2, 2);
    for (QWidget* w :
         std::initializer_list<QWidget*> {m_classFilter, m_firstPageButton, m_previousPageButton, m_nextPageButton,
                                          m_lastPageButton, m_pageNumber, m_jumpButton, m_pageLabel})
        pagingRow->addWidget(w);
    pagingRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(toolRow);
    layout->addLayout(searchRow);
    layout->addWidget(listFrame, 1);
    layout->addWidget(pagingBar);

    ApplyFontStep(m_fontSlider->value());
    m_grid->viewport()->installEventFilter(this);
    m_cellEditor->installEventFilter(this);
    connect(m_fontSlider, &QSlider::valueChanged, this, [this](int position) {
        ApplyFontStep(position);
        emit navigationResetRequested();
        MeasureRowHeight();
    });
    connect(m_firstPageButton, &QPushButton::clicked, this, [this] { MovePage(PageCommand::First); });
    connect(m_previousPageButton, &QPushButton::clicked, this, [this] { MovePage(PageCommand::Previous); });
    connect(m_nextPageButton, &QPushButton::clicked, this, [this] { MovePage(PageCommand::Next); });
    connect(m_lastPageButton, &QPushButton::clicked, this, [this] { MovePage(PageCommand::Last); });
    connect(m_jumpButton, &QPushButton::clicked, this, [this] { MovePage(PageCommand::Jump); });
    connect(m_searchButton, &QPushButton::clicked, this, &RecordBrowser::RunSearch);
    connect(m_searchText, &QLineEdit::returnPressed, this, &RecordBrowser::RunSearch);
    connect(m_clearConditionsButton, &QPushButton::clicked, this, &RecordBrowser::ClearConditions);
    connect(m_classFilter, &QComboBox::textActivated, this, &RecordBrowser::ApplyClassFilter);
    connect(m_toolbar, &QToolBar::actionTriggered, this,
            [this](QAction* item) { RunRecordCommand(static_cast<int>(m_toolbar->actions().indexOf(item))); });
    MeasureRowHeight();
}

void RecordBrowser::ClearRecordList()
{
    m_grid->setRowCount(0);
    m_grid->setColumnCount(0);
    m_columnsKind.clear();
    m_pageLabel->setText(QStringLiteral("-/-"));
}

void RecordBrowser::ShowKind(const QString& kind)
{
    RebuildColumns(kind);
    RefillClassFilter(kind);
    LoadFirstPage(kind);
}

void RecordBrowser::RebuildColumns(const QString& kind)
{
    m_grid->setRowCount(0);
    m_grid->setColumnCount(0);
    m_columnsKind.clear();
    const RecordKind* found = FindRecordKind(kind);
    if (!found)
        return;
    m_columnsKind = found->name;
    const QStringList names = found->ColumnNames();
    m_grid->setColumnCount(static_cast<int>(names.size()));
    m_grid->setHorizontalHeaderLabels(names);
    const std::vector<int> widths = found->ColumnWidths(m_grid->viewport()->width());
    for (int column = 0; column < static_cast<int>(widths.size()); ++column)
        m_grid->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
}

void RecordBrowser::RefillClassFilter(const QString& kind)
{
    const RecordKind* found = FindRecordKind(kind);
    m_classFilter->clear();
    m_classFilter->addItem(QStringLiteral("全部"));
    if (found && found->FindColumn(QStringLiteral("班级"))) {
        // A record database that cannot be read offers no classes; the page shown with them says why.
        if (const Result<QList<int>> classes = m_state.Records().Classes(kind)) {
            for (const int classNumber : *classes)
                m_classFilter->addItem(QString::number(classNumber));
        }
    }
    m_classFilter->setCurrentIndex(0);
}

ListQuery RecordBrowser::TableQuery(const QString& kind)
{
    return {kind, {}, true};
}

void RecordBrowser::LoadFirstPage(const QString& kind)
{
    PageState* page = m_state.Page(kind);
    if (!page)
        return;
    LoadFirstPage(TableQuery(kind), *page);
}

QString RecordBrowser::LoadFirstPage(const ListQuery& source, PageState& page)
{
    m_shownQuery = source;
    page.rowsPerPage = RowsPerPage();
    std::optional<RecordPage> shown;
    QString why;
    if (source.opens) {
        Result<RecordPage> answer = m_state.Records().Page({source.kind, source.query, 1, page.rowsPerPage});
        if (answer)
            shown = std::move(answer).Value();
        else
            why = answer.Error();
    }
    const int count = shown ? shown->recordCount : 0;
    page.currentPage = count > 0 ? 1 : 0;
    page.recordCount = count;
    page.pageCount = (count + page.rowsPerPage - 1) / page.rowsPerPage;
    m_grid->setRowCount(0);
    if (shown)
        FillRows(shown->rows);
    RefillFieldChoice(shown ? shown->columns : QStringList(), shown.has_value());
    WritePageLabel(page, true);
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
    ListQuery source = TableQuery(kind->name);
    if (command != PageCommand::Jump && m_state.user.currentAction == u"查询" && !m_shownQuery.IsEmpty())
        source = m_shownQuery;

    std::optional<RecordPage> shown;
    if (source.opens && page.rowsPerPage > 0) {
        int target = page.currentPage;
        switch (command) {
        case PageCommand::First:
            target = 1;
            break;
        case PageCommand::Previous:
            target = std::max(page.currentPage - 1, 1);
            break;
        case PageCommand::Next:
            target = page.currentPage < page.pageCount ? page.currentPage + 1 : page.pageCount;
            break;
        case PageCommand::Last:
            target = page.pageCount;
            break;
        case PageCommand::Jump:
            target = std::clamp(m_pageNumber->text().toInt(), 1, std::max(page.pageCount, 1));
            break;
        }
        // A page that cannot be read leaves the grid as it was; the next load of the kind says why.
        if (Result<RecordPage> answer = m_state.Records().Page({source.kind, source.query, target, page.rowsPerPage});
            answer && answer->recordCount > 0) {
            shown = std::move(answer).Value();
            page.currentPage = target;
            m_grid->setRowCount(0);
            FillRows(shown->rows);
        }
    }
    m_grid->setFocus();
    m_grid->selectRow(0);
    RefillFieldChoice(shown ? shown->columns : QStringList(), shown.has_value());
    WritePageLabel(page, command != PageCommand::First);
}

void RecordBrowser::MeasureRowHeight()
{
    // The header answers for rows that do not exist yet, so an empty grid measures as well.
    m_rowHeight = m_grid->verticalHeader()->defaultSectionSize();
    m_cellEditor->setFixedHeight(m_rowHeight + 2);
}

void RecordBrowser::RunSearch()
{
    m_state.user.currentAction = QStringLiteral("查询");
    const RecordKind* kind = CurrentKind();
    if (!kind || !MayView(*kind))
        return;
    const QString field = m_fieldChoice->currentText();
    const QString comparison = ChoiceOperator(m_conditionChoice->currentText());
    const QString order = ChoiceOperator(m_orderChoice->currentText());
    const RecordColumn* column = kind->FindColumn(field);
    const bool numeric = column && (column->type == ColumnType::Integer || column->type == ColumnType::Amount);

    const bool compares = comparison == u"=" || comparison == u">" || comparison == u"<";
    const bool sorts = order == u"ASC" || order == u"DESC";
    if (!compares && !sorts) {
        if (numeric) {
            m_prompter.ShowMessage(this, QStringLiteral("系统提示"), QStringLiteral("语法错误，请重新操作！"),
                                   MessageIcon::Warning);
        } else {
            m_prompter.ShowMessage(this, QStringLiteral("系统提示"), QStringLiteral("语法错误，请根据提示重新操作！"),
                                   MessageIcon::Warning);
            m_conditionChoice->showPopup();
        }
        return;
    }
    // Only a column of the kind is ever written into the statement.
    if (!column)
        return;

    ListQuery query = TableQuery(kind->name);
    if (compares) {
        RecordQuery::Condition condition {column->name,
                                          comparison == u"="       ? RecordQuery::Comparison::Equal
                                              : comparison == u">" ? RecordQuery::Comparison::Greater
                                                                   : RecordQuery::Comparison::Less,
                                          {}};
        const QString value = m_searchText->text();
        QString refusal;
        if (column->type == ColumnType::Integer) {
            bool isNumber = false;
            const int number = value.trimmed().toInt(&isNumber);
            query.opens = isNumber;
            condition.value = number;
            refusal = QStringLiteral("%1必须是整数：%2");
        } else if (column->type == ColumnType::Amount) {
            const std::optional<qint64> cents = AmountText::CentsOf(value);
            query.opens = cents.has_value();
            condition.value = cents ? AmountText::Yuan(*cents) : 0.0;
            refusal = AmountText::Refusal(QStringLiteral("%1"), QStringLiteral("%2"));
        } else if (column->type == ColumnType::Date) {
            const auto date = DateText::Parse(value.trimmed());
            query.opens = date.has_value();
            condition.value = date ? date->date() : QDate();
            refusal = QStringLiteral("%1必须是日期，例如2015-3-7：%2");
        } else {
            condition.value = value;
        }
        query.query.condition = condition;
        // Nothing can equal a word where a number or a date belongs: the list shows no records,
        // and the person is told why.
        if (!query.opens)
            m_prompter.ShowMessage(this, QStringLiteral("系统提示"), refusal.arg(column->name, value),
                                   MessageIcon::Warning);
    }
    if (sorts)
        query.query.order = RecordQuery::Order {column->name, order == u"DESC"};
    m_listQuery = query;
    ShowQuery(m_listQuery, *m_state.Page(kind->name));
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
    m_listQuery = query;
    ShowQuery(m_listQuery, *m_state.Page(kind->name));
}

void RecordBrowser::ClearConditions()
{
    m_fieldChoice->setCurrentIndex(0);
    m_conditionChoice->setCurrentIndex(0);
    m_orderChoice->setCurrentIndex(0);
    m_searchText->clear();
    m_classFilter->setCurrentIndex(0);
    const RecordKind* kind = CurrentKind();
    if (!kind || !MayView(*kind))
        return;
    m_state.user.currentAction = QStringLiteral("查看");
    LoadFirstPage(kind->name);
}

void RecordBrowser::BeginCellEdit(const QPoint& at)
{
    m_state.user.currentAction = QStringLiteral("修改");
    const RecordKind* kind = CurrentKind();
    if (!kind)
        return;
    const QModelIndex hit = m_grid->indexAt(at);
    if (kind->name == u"学生信息") {
        // The form changes the student of a row; below the last row there is none to change.
        if (hit.isValid() && MayChange(*kind))
            OpenStudentForm(hit.row());
        return;
    }
    m_cellHit = {at, hit.isValid() ? hit.row() : -1, hit.isValid() ? hit.column() : -1, kind->name, {}};
    if (m_cellHit.row < 0 || m_cellHit.column < 0)
        return;

    // The key is read now: once the edit ends, the row may show a new text in a key column.
    auto cellText = [this](int row, int column) {
        const QTableWidgetItem* item = m_grid->item(row, column);
        return item ? item->text() : QString();
    };
    const QStringList columnNames = kind->ColumnNames();
    for (const QString& keyColumn : kind->keyColumns)
        m_cellHit.keyTexts << cellText(m_cellHit.row, static_cast<int>(columnNames.indexOf(keyColumn)));

    // The item's rectangle already follows the scrolled columns, but stops short of the grid
    // lines; the editor takes the whole column and overlaps the row's lines by a pixel.
    const QRect cell = m_grid->visualRect(hit);
    m_cellEditor->setGeometry(cell.left(), cell.top() - 1, m_grid->columnWidth(m_cellHit.column), m_rowHeight + 2);
    m_cellEditor->setText(cellText(m_cellHit.row, m_cellHit.column));

    if (kind->editableColumns.contains(columnNames.value(m_cellHit.column))) {
        if (!MayChange(*kind)) {
            m_cellEditor->hide();
            return;
        }
        m_editing = true;
        m_cellEditor->show();
        m_cellEditor->raise();
        m_cellEditor->setFocus(Qt::MouseFocusReason);
        m_cellEditor->selectAll();
    } else {
        m_cellEditor->hide();
        m_prompter.ShowMessage(this, QStringLiteral("系统提示"),
                               QStringLiteral("固定信息无法随意更改，但是你可以双击{原因、任务、详情}等可变动信息！"),
                               MessageIcon::Warning);
    }
}

void RecordBrowser::EndCellEdit()
{
    // Hiding the focused editor takes its focus away, which would end the edit a second time.
    if (!m_editing)
        return;
    m_editing = false;
    m_cellEditor->hide();
    const QString text = m_cellEditor->text();
    const RecordKind* kind = FindRecordKind(m_cellHit.kind);
    if (!kind || kind->name != m_columnsKind)
        return;
    if (QTableWidgetItem* item = m_grid->item(m_cellHit.row, m_cellHit.column))
        item->setText(text);
    else
        m_grid->setItem(m_cellHit.row, m_cellHit.column, new QTableWidgetItem(text));
    if (kind->keyColumns.isEmpty())
        return;
    // An amount that is none is the person's slip, not the database's: they are told which.
    const RecordColumn* column = kind->FindColumn(kind->ColumnNames().value(m_cellHit.column));
    if (column && column->type == ColumnType::Amount && !AmountText::CentsOf(text)) {
        ReportFailure(m_prompter, this, QStringLiteral("修改没有保存"), AmountText::Refusal(column->name, text));
        LoadFirstPage(kind->name);
        return;
    }
    // A key that matches no record changes nothing and says nothing. A database that cannot be
    // opened or refuses the update is another matter: the person typed a change that is not
    // kept, and the reload below is about to show the old text in its place.
    if (!StoreCellEdit(*kind, text)) {
        ReportFailure(m_prompter, this, QStringLiteral("修改没有保存"),
                      QStringLiteral("记录数据库无法打开或拒绝了这次修改。"));
    }
    LoadFirstPage(kind->name);
}

void RecordBrowser::CancelCellEdit()
{
    if (!m_editing)
        return;
    // Cleared first: hiding the focused editor takes its focus away, which would end the edit.
    m_editing = false;
    m_cellEditor->hide();
    m_grid->setFocus(Qt::OtherFocusReason);
}

bool RecordBrowser::StoreCellEdit(const RecordKind& kind, const QString& text)
{
    const QString column = kind.ColumnNames().value(m_cellHit.column);
    return m_state.Records().UpdateCell(kind.name, m_cellHit.keyTexts, column, text).Ok();
}

void RecordBrowser::OpenStudentForm(int row)
{
    if (m_entryForm)
        return;
    QStringList cells;
    for (int column = 0; column < m_grid->columnCount(); ++column) {
        const QTableWidgetItem* item = m_grid->item(row, column);
        cells << (item ? item->text() : QString());
    }
    StudentForm form(m_state, m_prompter, QStringLiteral("修改"), cells, this);
    m_entryForm = &form;
    connect(&form, &StudentForm::recordsChanged, this, [this] { ShowKind(QStringLiteral("学生信息")); });
    m_runner.Run(form);
}

bool RecordBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_cellEditor) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                EndCellEdit();
                return true;
            }
            if (key == Qt::Key_Escape) {
                CancelCellEdit();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut
                   && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            // The editor's own context menu takes the focus for a moment; that is not the end of the edit.
            EndCellEdit();
        }
        return false;
    }
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        BeginCellEdit(static_cast<QMouseEvent*>(event)->position().toPoint());
        return false;
    }
    if (watched == m_grid->viewport() && event->type() == QEvent::Wheel) {
        // A sideways roll keeps scrolling the columns.
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta == 0)
            return false;
        MovePage(delta > 0 ? PageCommand::Previous : PageCommand::Next);
        return true;
    }
    return QWidget::eventFilter(watched, event);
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

bool RecordBrowser::MayChange(const RecordKind& kind)
{
    return CheckPermission(kind.name, QStringLiteral("修改"), m_state.user, m_prompter, this) == u"允许";
}

const RecordKind* RecordBrowser::CurrentKind() const
{
    // A kind refused by the permission check is current while the grid still shows the one before;
    // its rows must not be mixed into the other kind's columns.
    const RecordKind* kind = FindRecordKind(m_state.user.currentKind);
    return kind && kind->name == m_columnsKind ? kind : nullptr;
}

int RecordBrowser::RowsPerPage() const
{
    // Two rows' worth of the grid go to the header and the margins; a page never has fewer than one row.
    if (m_rowHeight <= 0)
        return 1;
    const int rows = static_cast<int>(static_cast<double>(m_grid->height()) / m_rowHeight - 2);
    return std::max(rows, 1);
}

void RecordBrowser::FillRows(const QList<QStringList>& rows)
{
    for (const QStringList& cells : rows) {
        const int row = m_grid->rowCount();
        m_grid->insertRow(row);
        for (int field = 0; field < cells.size(); ++field)
            m_grid->setItem(row, field, new QTableWidgetItem(cells[field]));
    }
}

void RecordBrowser::RefillFieldChoice(const QStringList& columns, bool opened)
{
    QStringList fields = columns;
    if (!opened) {
        if (const RecordKind* kind = FindRecordKind(m_columnsKind))
            fields = kind->ColumnNames();
    }
    // The field searched on stays chosen, so that the next search asks about it again.
    const QString chosen = m_fieldChoice->currentText();
    m_fieldChoice->clear();
    m_fieldChoice->addItems(fields);
    m_fieldChoice->setCurrentIndex(std::max(0, static_cast<int>(fields.indexOf(chosen))));
}

void RecordBrowser::WritePageLabel(const PageState& page, bool withCount)
{
    QString text = QString::number(page.currentPage) + u'/' + QString::number(page.pageCount);
    if (withCount)
        text += QStringLiteral(" ＆") + QString::number(page.recordCount) + u'条';
    m_pageLabel->setText(text);
}

void RecordBrowser::ApplyFontStep(int position)
{
    QFont font(QStringLiteral("宋体"), kFirstFontPoints + position);
    m_grid->setFont(font);
    FitRowsToFont();
}

void RecordBrowser::FitRowsToFont()
{
    // Rows follow the font; the header's default size is what the page size is measured from.
    // The cell editor (in the grid, with the grid's font) lies over a row and two pixels more.
    const int rowHeight = std::max(m_grid->fontMetrics().height() + 6, m_cellEditor->minimumSizeHint().height() - 2);
    m_grid->verticalHeader()->setDefaultSectionSize(rowHeight);
}
