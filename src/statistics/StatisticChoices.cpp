/*
 * The bar of choices above a statistic. It holds combo boxes for the statistic, the class and the
 * range, two date edits that are enabled only for a custom range, and export and print buttons
 * that simply forward their clicks as signals. Refill reloads the offered statistics, the classes
 * and the current semester's dates from ProgramState, while m_refilling holds back changed().
 * Range, ClassText and RangeText read the choices back. Chosen finds its definition by the title
 * shown.
 */
#include "StatisticChoices.h"

#include "PermissionCheck.h"
#include "ProgramState.h"
#include "RecordStore.h"
#include "SemesterCatalog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Always the first class entry; it is not a number, so Range applies no class filter for it.
const QString kAllClasses = QStringLiteral("全部");
const QString kSemester = QStringLiteral("本学期");
const QString kMonth = QStringLiteral("本月");
const QString kCustom = QStringLiteral("自定义");

} // namespace

StatisticChoices::StatisticChoices(QWidget* parent)
    : QWidget(parent)
{
    auto* controls = new QHBoxLayout(this);
    controls->setContentsMargins(0, 0, 0, 0);
    // Each label is made a child of this widget and is added to the layout in call order.
    auto label = [&](const QString& text) { controls->addWidget(new QLabel(text, this)); };
    label(QStringLiteral("统计："));
    m_statisticChoice = new QComboBox(this);
    m_statisticChoice->setObjectName(QStringLiteral("组合框_统计项目"));
    m_statisticChoice->setAccessibleName(QStringLiteral("统计项目"));
    m_statisticChoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Sized for 11 characters whatever titles are loaded, instead of growing to fit the longest
    // title.
    m_statisticChoice->setMinimumContentsLength(11);
    controls->addWidget(m_statisticChoice);
    label(QStringLiteral("班级："));
    m_classChoice = new QComboBox(this);
    m_classChoice->setObjectName(QStringLiteral("组合框_班级"));
    m_classChoice->setAccessibleName(QStringLiteral("班级"));
    controls->addWidget(m_classChoice);
    label(QStringLiteral("时间："));
    m_rangeChoice = new QComboBox(this);
    m_rangeChoice->setObjectName(QStringLiteral("组合框_时间"));
    m_rangeChoice->setAccessibleName(QStringLiteral("时间范围"));
    m_rangeChoice->addItems({kSemester, kMonth, kCustom});
    controls->addWidget(m_rangeChoice);
    m_from = new QDateEdit(QDate::currentDate(), this);
    m_from->setObjectName(QStringLiteral("日期框_开始"));
    m_from->setAccessibleName(QStringLiteral("开始日期"));
    m_to = new QDateEdit(QDate::currentDate(), this);
    m_to->setObjectName(QStringLiteral("日期框_结束"));
    m_to->setAccessibleName(QStringLiteral("结束日期"));
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-M-d"));
        edit->setCalendarPopup(true);
    }
    controls->addWidget(m_from);
    label(QStringLiteral("至"));
    controls->addWidget(m_to);
    controls->addStretch(1);
    m_export = new QPushButton(QStringLiteral("导出"), this);
    m_export->setObjectName(QStringLiteral("按钮_导出统计"));
    m_print = new QPushButton(QStringLiteral("打印"), this);
    m_print->setObjectName(QStringLiteral("按钮_打印统计"));
    controls->addWidget(m_export);
    controls->addWidget(m_print);

    connect(m_statisticChoice, &QComboBox::currentIndexChanged, this, &StatisticChoices::Changed);
    connect(m_classChoice, &QComboBox::currentIndexChanged, this, &StatisticChoices::Changed);
    // Enables or disables the date edits before reporting the change, so the change is seen with
    // the edits in their new state.
    connect(m_rangeChoice, &QComboBox::currentIndexChanged, this, [this] {
        ShowRangeChoice();
        Changed();
    });
    connect(m_from, &QDateEdit::dateChanged, this, &StatisticChoices::Changed);
    connect(m_to, &QDateEdit::dateChanged, this, &StatisticChoices::Changed);
    connect(m_export, &QPushButton::clicked, this, &StatisticChoices::exportClicked);
    connect(m_print, &QPushButton::clicked, this, &StatisticChoices::printClicked);
    // Sets the date edits' first state: the range box starts on 本学期, and that initial choice fires
    // no index change.
    ShowRangeChoice();
}

QStringList StatisticChoices::Refill(ProgramState& state)
{
    // Clearing and refilling the boxes fires currentIndexChanged repeatedly; while this flag is
    // set, Changed swallows those signals.
    m_refilling = true;
    // The texts are remembered before clear() so the same entries can be chosen again; when they
    // are no longer offered, the box stays on its first entry.
    const QString chosen = m_statisticChoice->currentText();
    m_statisticChoice->clear();
    QStringList unreadable;
    for (const StatisticDefinition& definition : StatisticDefinitions()) {
        // Any verdict other than Allowed leaves the statistic out; only Unreadable verdicts add
        // their reason, and each distinct reason only once.
        const PermissionAnswer answer = ReadPermission(definition.kind, QStringLiteral("查看"), state.user);
        if (answer.verdict == PermissionAnswer::Verdict::Allowed)
            m_statisticChoice->addItem(definition.title);
        else if (answer.verdict == PermissionAnswer::Verdict::Unreadable && !unreadable.contains(answer.reason))
            unreadable << answer.reason;
    }
    if (const int index = m_statisticChoice->findText(chosen); index >= 0)
        m_statisticChoice->setCurrentIndex(index);

    const QString chosenClass = m_classChoice->currentText();
    m_classChoice->clear();
    m_classChoice->addItem(kAllClasses);
    // If the classes cannot be read, only 全部 is offered.
    if (const Result<QList<int>> classes = state.Records().Classes(QStringLiteral("学生信息")); classes) {
        for (const int classNumber : *classes)
            m_classChoice->addItem(QString::number(classNumber));
    }
    if (const int index = m_classChoice->findText(chosenClass); index >= 0)
        m_classChoice->setCurrentIndex(index);

    m_semesterStart = {};
    m_semesterEnd = {};
    // A catalog that cannot be read leaves the semester's range open: every record counts.
    if (const Result<QList<Semester>> semesters = state.Semesters().Semesters(); semesters) {
        // The semester is found by comparing the last path component of the user's semester
        // directory with each catalog name. If several names match, the last one wins; if none
        // matches, both dates stay invalid.
        const QString current = QFileInfo(state.user.semester.directory).fileName();
        for (const Semester& semester : *semesters) {
            if (semester.name == current) {
                m_semesterStart = semester.start;
                m_semesterEnd = semester.end;
            }
        }
    }
    // Refill itself emits no changed(), even when the chosen entries moved.
    m_refilling = false;
    return unreadable;
}

bool StatisticChoices::Choose(const QString& title)
{
    const int index = m_statisticChoice->findText(title);
    if (index < 0)
        return false;
    m_statisticChoice->setCurrentIndex(index);
    return true;
}

const StatisticDefinition* StatisticChoices::Chosen() const
{
    // The pointer points into the function-local static list, so it stays valid for the program's
    // life.
    for (const StatisticDefinition& definition : StatisticDefinitions()) {
        if (definition.title == m_statisticChoice->currentText())
            return &definition;
    }
    return nullptr;
}

StatisticRange StatisticChoices::Range() const
{
    StatisticRange range;
    bool isNumber = false;
    // 全部, or any other text that is not a number, leaves range.classNumber unset.
    const int classNumber = m_classChoice->currentText().toInt(&isNumber);
    if (isNumber)
        range.classNumber = classNumber;
    const QString choice = m_rangeChoice->currentText();
    // With no known semester, both dates are invalid, and RangeText then reads 全部.
    if (choice == kSemester) {
        range.from = m_semesterStart;
        range.to = m_semesterEnd;
    } else if (choice == kMonth) {
        const QDate today = QDate::currentDate();
        // The first of this month to the day before the first of next month, so the range covers
        // every day of the month, however many it has.
        range.from = QDate(today.year(), today.month(), 1);
        range.to = range.from.addMonths(1).addDays(-1);
    } else {
        // The dates are taken as set, even when from is later than to.
        range.from = m_from->date();
        range.to = m_to->date();
    }
    return range;
}

QString StatisticChoices::ClassText() const
{
    return QStringLiteral("班级：") + m_classChoice->currentText();
}

QString StatisticChoices::RangeText() const
{
    const StatisticRange range = Range();
    // Only when both dates are invalid does it read 全部; a single invalid date leaves its own side
    // blank.
    if (!range.from.isValid() && !range.to.isValid())
        return QStringLiteral("时间：全部");
    return QStringLiteral("时间：%1 至 %2")
        .arg(range.from.isValid() ? range.from.toString(QStringLiteral("yyyy-M-d")) : QString(),
             range.to.isValid() ? range.to.toString(QStringLiteral("yyyy-M-d")) : QString());
}

void StatisticChoices::EnableCommands(bool enabled)
{
    m_export->setEnabled(enabled);
    m_print->setEnabled(enabled);
}

void StatisticChoices::ShowRangeChoice()
{
    // For the other choices the edits keep their last dates, but Range ignores them.
    const bool custom = m_rangeChoice->currentText() == kCustom;
    m_from->setEnabled(custom);
    m_to->setEnabled(custom);
}

void StatisticChoices::Changed()
{
    if (!m_refilling)
        emit changed();
}
