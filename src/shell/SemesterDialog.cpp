#include "SemesterDialog.h"

#include "DateText.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "RecordKinds.h"
#include "ReportFailure.h"
#include "SemesterCatalog.h"
#include "SemesterEntry.h"
#include "SemesterRules.h"
#include "StartMemory.h"
#include "Storage.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

const QString kSystemTip = QStringLiteral("系统提示");

// The widths of the list's columns, those of 学期信息 in their order.
constexpr int kColumnWidths[] = {45, 170, 70, 100, 100, 50};
constexpr int kNameColumn = 1;

std::optional<QDate> ParseDate(const QString& text)
{
    const auto value = DateText::Parse(text);
    if (!value)
        return std::nullopt;
    return value->date();
}

} // namespace

SemesterDialog::SemesterDialog(ProgramState& state, Prompter& prompter, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_prompter(prompter)
{
    setWindowTitle(SemesterListKind().formTitle);

    auto* menuBar = new QMenuBar(this);
    QMenu* fileMenu = menuBar->addMenu(QStringLiteral("文件(&F)"));
    QAction* createAction = fileMenu->addAction(QStringLiteral("新建"));
    QAction* deleteAction = fileMenu->addAction(QStringLiteral("删除"));
    QMenu* helpMenu = menuBar->addMenu(QStringLiteral("帮助(&H)"));
    QAction* aboutAction = helpMenu->addAction(QStringLiteral("关于"));

    auto* tabs = new QTabWidget(this);
    auto* details = new QWidget(tabs);
    auto* fields = new QGridLayout(details);
    auto addField = [&](int row, int column, const QString& objectName, const QString& label, const QString& text) {
        auto* edit = new QLineEdit(text, details);
        edit->setObjectName(objectName);
        auto* caption = new QLabel(label, details);
        caption->setBuddy(edit);
        fields->addWidget(caption, row, column * 2);
        fields->addWidget(edit, row, column * 2 + 1);
        return edit;
    };
    m_name = addField(0, 0, QStringLiteral("编辑框_学期名称"), QStringLiteral("学期名称："),
                      SemesterRules::TermOf(QDate::currentDate()).name);
    m_classNumber = addField(0, 1, QStringLiteral("编辑框_班级"), QStringLiteral("班级："), QStringLiteral("1"));
    m_teacher = addField(0, 2, QStringLiteral("编辑框_班主任"), QStringLiteral("班主任："), QStringLiteral("老王"));
    m_startDate = addField(1, 0, QStringLiteral("编辑框_开学日期"), QStringLiteral("开学日期："), QString());
    m_endDate = addField(1, 1, QStringLiteral("编辑框_结束日期"), QStringLiteral("结束日期："), QString());
    m_weeks = addField(1, 2, QStringLiteral("编辑框_周数"), QStringLiteral("学期周数："), QStringLiteral("0"));
    fields->setColumnStretch(1, 2);
    fields->setColumnStretch(3, 1);
    fields->setColumnStretch(5, 1);
    tabs->addTab(details, QStringLiteral("学期详细信息"));

    m_list = new QTableWidget(0, static_cast<int>(std::size(kColumnWidths)), this);
    m_list->setObjectName(QStringLiteral("超级列表框1"));
    m_list->setAccessibleName(QStringLiteral("学期列表"));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    int listWidth = 0;
    const QStringList columns = SemesterListKind().ColumnNames();
    Q_ASSERT(columns.size() == static_cast<qsizetype>(std::size(kColumnWidths)));
    for (int i = 0; i < static_cast<int>(std::size(kColumnWidths)); ++i) {
        m_list->setHorizontalHeaderItem(i, new QTableWidgetItem(columns.value(i)));
        m_list->setColumnWidth(i, kColumnWidths[i]);
        listWidth += kColumnWidths[i];
    }
    m_list->setMinimumWidth(listWidth + 2 * m_list->frameWidth() + 20);

    auto* createButton = new QPushButton(QStringLiteral("新建学期"), this);
    createButton->setObjectName(QStringLiteral("按钮_新建学期"));
    m_enterButton = new QPushButton(QStringLiteral("进入"), this);
    m_enterButton->setObjectName(QStringLiteral("按钮_进入"));
    // Enter in a box being filled in must not enter a semester: only the list takes Enter.
    for (QPushButton* button : {createButton, m_enterButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    m_entersDirectly = new QCheckBox(QStringLiteral("登录后直接进入上次的学期"), this);
    m_entersDirectly->setObjectName(QStringLiteral("选择框_直接进入"));
    m_entersDirectly->setChecked(StartMemory(m_state.paths.settingsIni).EntersLastSemester());
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_entersDirectly);
    buttons->addStretch(1);
    buttons->addWidget(createButton);
    buttons->addWidget(m_enterButton);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(tabs);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(m_startDate, &QLineEdit::textChanged, this, &SemesterDialog::ComputeWeeks);
    connect(m_endDate, &QLineEdit::textChanged, this, &SemesterDialog::ComputeWeeks);
    connect(createAction, &QAction::triggered, this, &SemesterDialog::CreateSemester);
    connect(deleteAction, &QAction::triggered, this, &SemesterDialog::DeleteSemester);
    connect(aboutAction, &QAction::triggered, this, &SemesterDialog::ShowAbout);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { EnterSemester(row); });
    connect(createButton, &QPushButton::clicked, this, &SemesterDialog::CreateSemester);
    connect(m_enterButton, &QPushButton::clicked, this, &SemesterDialog::EnterSelectedSemester);
    m_list->installEventFilter(this);

    connect(m_entersDirectly, &QCheckBox::toggled, this,
            [this](bool enters) { StartMemory(m_state.paths.settingsIni).SetEntersLastSemester(enters); });

    RefreshSemesterList();
    OfferSemester();
}

void SemesterDialog::OfferSemester()
{
    if (m_list->rowCount() == 0)
        return;
    // The user's last semester, else the newest: Enter then goes on where the teacher is likely to be.
    const QString last = StartMemory(m_state.paths.settingsIni).LastSemester(m_state.user.userName);
    int offered = m_list->rowCount() - 1;
    for (int row = 0; row < m_list->rowCount(); ++row) {
        if (const QTableWidgetItem* item = m_list->item(row, kNameColumn); item && item->text() == last)
            offered = row;
    }
    m_list->selectRow(offered);
    m_list->setFocus();
}

bool SemesterDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EnterSelectedSemester();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SemesterDialog::EnterSelectedSemester()
{
    const QList<QTableWidgetSelectionRange> selected = m_list->selectedRanges();
    if (selected.isEmpty()) {
        m_prompter.ShowMessage(this, kSystemTip, QStringLiteral("请先在列表中选中要进入的学期！"),
                               MessageIcon::Warning);
        return;
    }
    EnterSemester(selected.front().topRow());
}

void SemesterDialog::RefreshSemesterList()
{
    const SemesterRules::SchoolTerm term = SemesterRules::TermOf(QDate::currentDate());
    m_startDate->setText(DateText::ListDateText(term.start));
    m_endDate->setText(DateText::ListDateText(term.end));

    // An empty list alone would pass a damaged term.mdb off as one without semesters.
    const Result<QList<Semester>> semesters = m_state.Semesters().Semesters();
    if (!semesters) {
        ReportFailure(m_prompter, this, QStringLiteral("学期列表没有读出"), semesters.Error());
        return;
    }
    if (semesters->isEmpty())
        return;
    m_classNumber->clear();
    m_teacher->clear();
    m_list->setRowCount(0);
    for (const Semester& semester : *semesters) {
        const QStringList texts {QString::number(semester.classNumber),
                                 semester.name,
                                 semester.teacher,
                                 DateText::ListDateText(semester.start),
                                 DateText::ListDateText(semester.end),
                                 QString::number(semester.weeks)};
        const int row = m_list->rowCount();
        m_list->insertRow(row);
        for (int column = 0; column < std::min(static_cast<int>(texts.size()), m_list->columnCount()); ++column)
            m_list->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
}

void SemesterDialog::ComputeWeeks()
{
    // A box that holds no date (yet: the person may be typing) leaves the count as it was.
    const auto start = ParseDate(m_startDate->text());
    const auto end = ParseDate(m_endDate->text());
    if (start && end)
        m_weeks->setText(QString::number(SemesterRules::WeeksBetween(*start, *end)));
}

void SemesterDialog::ShowIncomplete()
{
    m_prompter.ShowMessage(this, QStringLiteral("系统信息"), QStringLiteral("数据填写不完整，请检查后重新添加！！！"),
                           MessageIcon::Warning);
}

void SemesterDialog::CreateSemester()
{
    const QString name = m_name->text();
    const QString classText = m_classNumber->text();
    const QString teacher = m_teacher->text();
    const QString startText = m_startDate->text();
    const QString endText = m_endDate->text();
    const QString weeksText = m_weeks->text();
    for (const QString* text : {&name, &classText, &teacher, &startText, &endText, &weeksText}) {
        if (text->isEmpty()) {
            ShowIncomplete();
            return;
        }
    }
    // The name becomes a directory name and appears in bracketed paths of statements.
    if (!SemesterRules::IsUsableName(name)) {
        ShowIncomplete();
        return;
    }
    // 班级, 周数 and the dates go into typed columns: a row that cannot be stored is refused
    // before anything is written, rather than leaving a directory without its row.
    bool classIsNumber = false;
    bool weeksIsNumber = false;
    const int classNumber = classText.trimmed().toInt(&classIsNumber);
    const int weeks = weeksText.trimmed().toInt(&weeksIsNumber);
    const auto start = ParseDate(startText);
    const auto end = ParseDate(endText);
    if (!classIsNumber || !weeksIsNumber || !start || !end) {
        ShowIncomplete();
        return;
    }

    // A catalog that cannot be read cannot tell a taken name: nothing is made before it can.
    const Result<bool> taken = m_state.Semesters().Exists(name);
    if (!taken) {
        ReportFailure(m_prompter, this, QStringLiteral("学期没有保存。"), taken.Error());
        return;
    }
    if (*taken) {
        m_prompter.ShowMessage(
            this, kSystemTip,
            QStringLiteral("违规操作！在学期名称不重复的情况下，只允许添加一个班级&一个班主任的相关信息！！！\r\n\r\n"
                           "但是，我们在后续添加学生信息的时候，可以添加多个班级的学生信息（即1人带多个班级）！\r\n\r\n"
                           "如果想让其他人也可以使用的话，稍微修改下学期名称，保证不重复即可！^_^"),
            MessageIcon::Warning);
        m_classNumber->clear();
        m_teacher->clear();
        return;
    }
    // A taken name was refused above, before anything was made. Preparing a semester makes it the current one; a new
    // semester becomes current only when it is entered, so the current one is put back. What the preparation could not
    // do is said when the semester is entered, which prepares it again.
    const SemesterStore current = m_state.user.semester;
    const QString folder = m_state.paths.SemesterDirectory(name);
    const bool folderExisted = QFileInfo::exists(folder);
    const QStringList problems = Storage::PrepareSemester(m_state, folder);
    m_state.user.semester = current;
    // A semester whose folder or files could not be made (a name longer than the file system
    // allows, a full disk) is refused: its row would name a semester that cannot be entered.
    // A semester that was not written must not look created either: say so, keep what was typed,
    // and take away the folder made for it just now.
    Outcome added = Failure {QStringLiteral("学期的文件夹或文件无法建立：\n") + problems.join(u'\n')};
    if (problems.isEmpty())
        added = m_state.Semesters().Add({classNumber, name, teacher, *start, *end, weeks});
    if (!added) {
        // Only the folder made here is removed; one that was there before is left as it was.
        if (!folderExisted)
            QDir(folder).removeRecursively();
        ReportFailure(m_prompter, this, QStringLiteral("学期没有保存。"), added.Error());
        return;
    }
    RefreshSemesterList();
}

void SemesterDialog::DeleteSemester()
{
    // Deleting a semester is not offered: the question is asked, and then refused.
    if (m_prompter.AskOkCancel(this, kSystemTip,
                               QStringLiteral("请确认是否删除学期，该操作不可逆，将会删除所有与之有关的文件资料！！！"),
                               MessageIcon::None))
        m_prompter.ShowMessage(this, kSystemTip, QStringLiteral("权限不够，没事别瞎倒腾！"), MessageIcon::Warning);
}

void SemesterDialog::ShowAbout()
{
    m_prompter.ShowMessage(this, kSystemTip, QStringLiteral("-_-# 代码太多，敲代码太累啊！各位客官，耐心等等吧···"),
                           MessageIcon::Warning);
}

void SemesterDialog::EnterSemester(int row)
{
    const QTableWidgetItem* item = m_list->item(row, kNameColumn);
    if (!item)
        return;
    const QString name = item->text();
    // Rows written by other programs may hold a name that would not stay inside ePack.
    if (!SemesterRules::IsUsableName(name))
        return;
    if (const QStringList problems = SemesterEntry::Enter(m_state, name); !problems.isEmpty()) {
        ReportFailure(m_prompter, this, QStringLiteral("没有进入学期“%1”").arg(name), u'\n' + problems.join(u'\n'));
        // A login lost on the way leaves no semesters to choose from: the main window asks for a
        // login again.
        if (!m_state.user.loggedIn)
            done(QDialog::Rejected);
        return;
    }
    m_enteredSemester = name;
    accept();
}

void SemesterDialog::reject()
{
    if (m_state.user.guideMode) {
        const bool leave
            = m_prompter.AskOkCancel(this, kSystemTip,
                                     QStringLiteral("您还没有完成学期信息相关操作，是否确定要退出吗？！\r\n\r\n"
                                                    "流程：完善信息后，新建学期信息，双击新建的学期进入系统！"),
                                     MessageIcon::None);
        if (!leave)
            return;
        m_quitRequested = true;
    }
    QDialog::reject();
}
