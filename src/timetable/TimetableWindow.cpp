/*
 * A dialog that shows one timetable at a time in a grid and keeps that grid in step with the
 * timetable database. The constructor builds the tabs, grid, print button and status bar. It loads
 * the personal table and the parameter choices before connecting any signal, so that loading
 * reaches no slot. Each grid edit rewrites the whole table named by m_shownTable. Tab changes,
 * printing, closing and destruction first call EndChoice, so that an open choice lands in the
 * table it was made in before anything else is read or loaded.
 */
#include "TimetableWindow.h"

#include "PrintPreviewWindow.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "RecordPrints.h"
#include "ReportFailure.h"
#include "TimetableGrid.h"
#include "TimetableStore.h"

#include <QDate>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// These names serve both as tab captions and as the table names in the timetable database.
const QString kPersonalTable = QStringLiteral("个人课表");
const QString kClassTable = QStringLiteral("班级课表");
const QString kParameterTable = QStringLiteral("参数设定");

// Entries written into the parameter table when it is empty; they match the default offered in
// AskForParameters.
QStringList ParameterSeeds()
{
    return {QStringLiteral("1班"), QStringLiteral("2班"), QStringLiteral("3班")};
}

} // namespace

TimetableWindow::TimetableWindow(ProgramState& state, Prompter& prompter, ModalRunner& runner, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_prompter(prompter)
    , m_runner(runner)
{
    setWindowTitle(QStringLiteral("查看课表"));
    resize(708, 399);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("选择夹1"));
    m_tabs->setAccessibleName(QStringLiteral("课表选择"));
    m_tabs->setExpanding(false);
    m_tabs->addTab(kPersonalTable);
    m_tabs->addTab(kClassTable);
    m_tabs->addTab(kParameterTable);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("外形框1"));
    frame->setFrameShape(QFrame::StyledPanel);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    m_grid = new TimetableGrid(TimetableGrid::Rules {}, frame);
    frameLayout->addWidget(m_grid);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("状态条1"));
    status->setSizeGripEnabled(false);

    auto* printButton = new QPushButton(QStringLiteral("打印"), this);
    printButton->setObjectName(QStringLiteral("按钮_打印"));
    auto* tabRow = new QHBoxLayout;
    tabRow->addWidget(m_tabs);
    tabRow->addStretch(1);
    tabRow->addWidget(printButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(0);
    layout->addLayout(tabRow);
    layout->addWidget(frame, 1);
    layout->addWidget(status);

    // Set before the connections below, so no currentChanged reaches OnTabChosen here.
    // LoadTimetable also sets m_shownTable, which saves depend on.
    m_tabs->setCurrentIndex(kPersonalTab);
    LoadTimetable(kPersonalTable);
    LoadParameters();

    connect(m_tabs, &QTabBar::currentChanged, this, &TimetableWindow::OnTabChosen);
    connect(m_grid, &TimetableGrid::edited, this, &TimetableWindow::SaveCurrentTimetable);
    connect(printButton, &QPushButton::clicked, this, &TimetableWindow::PrintTimetables);
}

TimetableWindow::~TimetableWindow()
{
    // The edited connection still stands here, so a choice handed back now is saved to
    // m_shownTable.
    m_grid->EndChoice();
    // The grid outlives this destructor: hiding the window moves the focus, and a signal of the
    // grid must not reach a window that is going.
    m_grid->disconnect(this);
}

void TimetableWindow::LoadTimetable(const QString& table)
{
    const QList<QStringList> rows = TimetableStore::ReadTimetable(m_state.user.semester.timetableDatabase, table);
    // A table with no rows is shown as the blank timetable, so the grid always has cells to choose
    // in.
    m_grid->SetRows(rows.isEmpty() ? TimetableStore::EmptyTimetable() : rows);
    m_shownTable = table;
}

void TimetableWindow::SaveTimetable(const QString& table)
{
    QString error;
    // Writes all the grid's rows at once. On failure the grid keeps its edits and the person sees
    // the store's error text.
    if (!TimetableStore::WriteTimetable(m_state.user.semester.timetableDatabase, table, m_grid->Rows(), error))
        ReportFailure(m_prompter, this, QStringLiteral("“%1”没有保存").arg(table), error);
}

void TimetableWindow::SaveCurrentTimetable()
{
    // Empty only before the first load, when there is no table to save to.
    if (!m_shownTable.isEmpty())
        SaveTimetable(m_shownTable);
}

void TimetableWindow::LoadParameters()
{
    const QString& database = m_state.user.semester.timetableDatabase;
    // A failed seeding is reported, but the entries are still read, so the chooser shows whatever
    // the table holds.
    if (QString error; !TimetableStore::SeedParametersWhenEmpty(database, kParameterTable, ParameterSeeds(), error))
        ReportFailure(m_prompter, this, QStringLiteral("参数设定没有预置"), error);
    m_grid->SetChoices(TimetableStore::ReadParameters(database, kParameterTable));
}

void TimetableWindow::OnTabChosen(int index)
{
    // Runs before LoadTimetable changes m_shownTable, so the open choice is saved into the
    // previously shown table.
    m_grid->EndChoice();
    if (index == kPersonalTab)
        LoadTimetable(kPersonalTable);
    else if (index == kClassTab)
        LoadTimetable(kClassTable);
    else if (index == kParameterTab)
        AskForParameters();
}

void TimetableWindow::AskForParameters()
{
    // Nothing is written when AskText gives no value or an empty text; the tab still returns to
    // the personal timetable below.
    const std::optional<QString> input
        = m_prompter.AskText(this, kParameterTable,
                             QStringLiteral("请输入组合框中欲加入的信息，请用|符号进行分割！\n"
                                            "如果想操作个人课表，那么格式可以为：1班|2班|3班\n"
                                            "如果想操作班级课表，那么格式可以为：语文|数学|英语"),
                             QStringLiteral("1班|2班|3班"));
    // Empty input has no part at all; two bars in a row give an empty entry between them.
    if (input && !input->isEmpty()) {
        QString error;
        // Splitting "1班||3班" gives the three entries "1班", "", "3班". On success the chooser is
        // reloaded from the table rather than from the input.
        if (TimetableStore::WriteParameters(m_state.user.semester.timetableDatabase, kParameterTable,
                                            input->split(u'|', Qt::KeepEmptyParts), error))
            LoadParameters();
        else
            ReportFailure(m_prompter, this, QStringLiteral("参数没有保存"), error);
    }
    // The grid always shows the table of the selected tab: back to the personal timetable.
    {
        // Without the blocker, setCurrentIndex would re-enter OnTabChosen. The load is done
        // explicitly just after instead.
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(kPersonalTab);
    }
    LoadTimetable(kPersonalTable);
}

void TimetableWindow::PrintTimetables()
{
    // A choice still open is saved first, so that the paper shows it.
    m_grid->EndChoice();
    // Both timetables are read from the store, not from the grid, so each is printed whichever tab
    // is selected. The EndChoice above ensures the store already holds the open choice.
    QList<RecordPrints::WeekTable> tables;
    for (const QString& table : {kPersonalTable, kClassTable}) {
        const QList<QStringList> rows = TimetableStore::ReadTimetable(m_state.user.semester.timetableDatabase, table);
        tables.push_back({table, rows.isEmpty() ? TimetableStore::EmptyTimetable() : rows});
    }
    // The single header line names the semester by the last part of its directory path.
    const std::unique_ptr<TablePrintJob> job = RecordPrints::Timetables(
        tables, {QStringLiteral("学期：") + QFileInfo(m_state.user.semester.directory).fileName()},
        QDate::currentDate());
    // The preview runs while the job is still owned here; the job is destroyed when this method
    // returns.
    PrintPreviewWindow::Preview(*job, m_prompter, m_runner, m_state.paths.simpleDirectory, this);
}

void TimetableWindow::done(int result)
{
    // Ends the open choice while the window and its connections are still alive, before closing
    // and announcing it.
    m_grid->EndChoice();
    QDialog::done(result);
    emit closed();
}
