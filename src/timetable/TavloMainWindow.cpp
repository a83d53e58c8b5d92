/*
 * A main window for editing timetables of several types, all kept in one database under the root
 * folder. The combo box chooses the type; ChooseTimetable ends any open choice in the grid, then
 * loads that type's rows (an empty timetable when none are stored) and the choices from its
 * parameter table. SaveCurrentTimetable writes every grid edit back at once. Export, print and the
 * modal parameter window all read the same database; the parameter window reloads choices through
 * its parametersChanged signal and again when it closes. A skin is applied to the whole
 * application, and the skin menu checks the entry in use.
 */
#include "TavloMainWindow.h"

#include "BackgroundTask.h"
#include "DbTool.h"
#include "LinkLabel.h"
#include "ModalRunner.h"
#include "PrintPreviewWindow.h"
#include "Prompter.h"
#include "RecordPrints.h"
#include "ReportFailure.h"
#include "Skin.h"
#include "TavloParameterWindow.h"
#include "TavloStorage.h"
#include "TimetableGrid.h"
#include "TimetableStore.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

TimetableGrid::Rules TavloGridRules()
{
    TimetableGrid::Rules rules;
    rules.weekdayColumnWidth = 88;
    rules.periodColumnEditable = true;
    rules.clearsAnyCell = true;
    rules.chooserStartsOnCellText = true;
    return rules;
}

} // namespace

// TimetableTypes must not be empty, since its first type is the one shown at start.
TavloMainWindow::TavloMainWindow(const QString& root, const QString& authorContact, Prompter& prompter,
                                 ModalRunner& runner, QWidget* parent)
    : QMainWindow(parent)
    , m_root(root)
    , m_databasePath(TavloStorage::DatabasePath(root))
    , m_authorContact(authorContact)
    , m_prompter(prompter)
    , m_runner(runner)
    , m_currentTimetable(TavloStorage::TimetableTypes().first())
{
    setWindowTitle(QString::fromUtf16(kTitle));
    resize(708, 415);

    auto* central = new QWidget(this);
    m_timetableChoice = new QComboBox(central);
    m_timetableChoice->setObjectName(QStringLiteral("组合框_课表"));
    m_timetableChoice->addItems(TavloStorage::TimetableTypes());
    auto* choiceLabel = new QLabel(QStringLiteral("请选择课表进行操作："), central);
    choiceLabel->setBuddy(m_timetableChoice);
    auto* exportButton = new QPushButton(QStringLiteral("另存为Excel"), central);
    exportButton->setObjectName(QStringLiteral("按钮1"));
    auto* printButton = new QPushButton(QStringLiteral("打印"), central);
    printButton->setObjectName(QStringLiteral("按钮_打印"));
    auto* parameterLink = new LinkLabel(QStringLiteral("超级链接框2"), QStringLiteral("参数"), central);
    auto* bar = new QHBoxLayout;
    bar->addWidget(choiceLabel);
    bar->addWidget(m_timetableChoice);
    bar->addSpacing(12);
    bar->addWidget(exportButton);
    bar->addWidget(printButton);
    bar->addStretch(1);
    bar->addWidget(parameterLink);

    auto* frame = new QFrame(central);
    frame->setObjectName(QStringLiteral("外形框1"));
    frame->setFrameShape(QFrame::StyledPanel);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    m_grid = new TimetableGrid(TavloGridRules(), frame);
    frameLayout->addWidget(m_grid);

    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addLayout(bar);
    layout->addWidget(frame, 1);
    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("状态条1"));
    statusBar()->setSizeGripEnabled(false);
    BuildMenus();

    // BuildMenus has to run before this call, because ApplySkinNamed checks the entries of
    // m_skins.
    ApplySkinNamed(QString::fromUtf16(kStartSkin));
    // A failed preparation is reported but does not stop the window; it still loads what it can,
    // and the message warns that changes will not be saved.
    const QStringList failures = TavloStorage::Prepare(m_root);
    if (!failures.isEmpty())
        ReportFailure(m_prompter, this, QStringLiteral("课表数据库没有准备好，修改将无法保存"), failures.join(u'\n'));
    LoadTimetable(m_currentTimetable);
    LoadParameters(TavloStorage::ParameterTable(m_currentTimetable));

    // The signals are connected only after the first load, so no signal raised during that load
    // reaches a handler.
    connect(m_timetableChoice, &QComboBox::currentTextChanged, this, &TavloMainWindow::ChooseTimetable);
    connect(exportButton, &QPushButton::clicked, this, &TavloMainWindow::ExportWorkbook);
    connect(printButton, &QPushButton::clicked, this, &TavloMainWindow::PrintTimetables);
    connect(parameterLink, &LinkLabel::activated, this, &TavloMainWindow::OpenParameterWindow);
    connect(m_grid, &TimetableGrid::edited, this, &TavloMainWindow::SaveCurrentTimetable);
}

TavloMainWindow::~TavloMainWindow()
{
    // EndChoice runs while edited is still connected, so a choice it ends can still be saved.
    m_grid->EndChoice();
    // The grid outlives this destructor: hiding the window moves the focus, and a signal of the
    // grid must not reach a window that is going.
    m_grid->disconnect(this);
}

void TavloMainWindow::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    connect(file->addAction(QStringLiteral("退出")), &QAction::triggered, this, &QWidget::close);

    QMenu* skins = menuBar()->addMenu(QStringLiteral("换肤(&E)"));
    m_skins = new QActionGroup(this);
    // A separator goes before each skin entry except the first.
    for (const QString& name : {QStringLiteral("科技前卫"), QStringLiteral("魅惑黑红")}) {
        if (!skins->actions().isEmpty())
            skins->addSeparator();
        QAction* skin = skins->addAction(name);
        skin->setCheckable(true);
        m_skins->addAction(skin);
        // name is captured by value, so each entry applies its own skin.
        connect(skin, &QAction::triggered, this, [this, name] { ApplySkinNamed(name); });
    }

    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    connect(help->addAction(QStringLiteral("关于")), &QAction::triggered, this, &TavloMainWindow::ShowAbout);
}

void TavloMainWindow::ApplySkinNamed(const QString& name)
{
    // A skin that cannot be applied leaves the look as it was; the program runs on.
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    // The checked entry changes only when the skin is applied; after a failure, the previous entry
    // stays checked.
    if (!application || !ApplySkin(*application, name))
        return;
    m_currentSkin = name;
    // Matching by text checks at most one entry, and none when the applied name has no entry in
    // the menu.
    for (QAction* skin : m_skins->actions())
        skin->setChecked(skin->text() == name);
}

void TavloMainWindow::ShowAbout()
{
    m_prompter.ShowMessage(
        this, QStringLiteral("关于"),
        QStringLiteral("Tavlo V1.6\n个人课表与班级课表的编排小工具。\n作者联系方式：%1").arg(m_authorContact),
        MessageIcon::Information);
}

void TavloMainWindow::ChooseTimetable(const QString& type)
{
    // An unknown type is ignored and leaves the current timetable shown.
    if (!TavloStorage::TimetableTypes().contains(type))
        return;
    // A choice still open belongs to the timetable shown so far.
    m_grid->EndChoice();
    m_currentTimetable = type;
    // When the type comes from elsewhere than the combo, the combo is moved to it so the two
    // agree.
    if (m_timetableChoice->currentText() != type)
        m_timetableChoice->setCurrentText(type);
    LoadTimetable(m_currentTimetable);
    LoadParameters(TavloStorage::ParameterTable(m_currentTimetable));
}

void TavloMainWindow::LoadTimetable(const QString& type)
{
    const QList<QStringList> rows = TimetableStore::ReadTimetable(m_databasePath, type);
    // A type with no stored rows shows the empty timetable, so the grid has rows to edit.
    m_grid->SetRows(rows.isEmpty() ? TimetableStore::EmptyTimetable() : rows);
}

void TavloMainWindow::SaveCurrentTimetable()
{
    QString error;
    // On failure the grid keeps its edits; only the write is reported, naming the timetable.
    if (!TimetableStore::WriteTimetable(m_databasePath, m_currentTimetable, m_grid->Rows(), error))
        ReportFailure(m_prompter, this, QStringLiteral("“%1”没有保存").arg(m_currentTimetable), error);
}

void TavloMainWindow::LoadParameters(const QString& parameterTable)
{
    m_grid->SetChoices(TimetableStore::ReadParameters(m_databasePath, parameterTable));
}

void TavloMainWindow::ExportWorkbook()
{
    const std::optional<QString> chosen
        = m_prompter.AskSaveFile(this, QStringLiteral("另存为Excel"), m_root,
                                 {QStringLiteral("Excel文件（*.xls）"), QStringLiteral("Excel文件（*.xlsx）")});
    // A cancelled dialog or an empty path returns without exporting.
    if (!chosen || chosen->isEmpty())
        return;
    // The chosen path is passed through ExportWorkbookPath, and every later message names the path
    // it answers.
    const QString workbook = TavloStorage::ExportWorkbookPath(*chosen);
    QStringList leaveOut;
    // Every type's parameter table is left out, so the workbook holds only the timetables.
    for (const QString& type : TavloStorage::TimetableTypes())
        leaveOut << TavloStorage::ParameterTable(type);
    QString error;
    // Run returns the task's result here, so the locals the lambda captures by reference outlive
    // the task.
    const QString database = m_databasePath;
    // Two small tables: written in a moment, too short for a progress window, but off the
    // window's thread all the same, so that the window never stops painting.
    const bool exported = BackgroundTask(this).Run<bool>(
        [&](TaskProgress&) { return DbTool().ExportTables(database, QString(), workbook, leaveOut, error); });
    if (!exported) {
        ReportFailure(m_prompter, this,
                      QStringLiteral("课表没有导出，没有写入“%1”").arg(QDir::toNativeSeparators(workbook)), error);
        return;
    }
    // Even a reported success is checked against the file on disk before it is revealed.
    if (!QFileInfo::exists(workbook)) {
        ReportFailure(m_prompter, this, QStringLiteral("课表没有导出"),
                      QStringLiteral("找不到写入的文件“%1”").arg(QDir::toNativeSeparators(workbook)));
        return;
    }
    m_prompter.RevealFile(this, workbook);
}

void TavloMainWindow::OpenParameterWindow()
{
    // The flag makes a second activation of the link return here while a parameter window is
    // already running.
    if (m_parameterWindowOpen)
        return;
    m_parameterWindowOpen = true;
    {
        // The block destroys the window and its connection before the flag is cleared and the
        // choices are reloaded.
        TavloParameterWindow window(m_databasePath, m_prompter, this);
        connect(&window, &TavloParameterWindow::parametersChanged, this,
                [this](const QString& type) { LoadParameters(TavloStorage::ParameterTable(type)); });
        m_runner.Run(window);
    }
    m_parameterWindowOpen = false;
    // parametersChanged may name any type and load its choices into the grid, so the current
    // type's choices are loaded again once the window has closed.
    LoadParameters(TavloStorage::ParameterTable(m_currentTimetable));
}

void TavloMainWindow::closeEvent(QCloseEvent* event)
{
    // An open choice is ended before the window closes, so it is saved like any other edit.
    m_grid->EndChoice();
    QMainWindow::closeEvent(event);
}

void TavloMainWindow::PrintTimetables()
{
    // A choice still open is saved first, so that the paper shows it.
    m_grid->EndChoice();
    QList<RecordPrints::WeekTable> tables;
    for (const QString& type : TavloStorage::TimetableTypes()) {
        // Printing reads every type back from the database rather than from the grid, which is why
        // the open choice is ended first.
        const QList<QStringList> rows = TimetableStore::ReadTimetable(m_databasePath, type);
        tables.push_back({type, rows.isEmpty() ? TimetableStore::EmptyTimetable() : rows});
    }
    // The job is owned here and stays alive through the whole preview; today's date is passed to
    // the printout.
    const std::unique_ptr<TablePrintJob> job = RecordPrints::Timetables(tables, {}, QDate::currentDate());
    PrintPreviewWindow::Preview(*job, m_prompter, m_runner, m_root, this);
}
