/*
 * Fills a page of captioned lines for one day, plus a heading with the date, the weekday and, when
 * known, the week of the semester. Refresh writes the fixed rows 0 to 3, then one row per record
 * kind counted this week. SetLine finds each line's LinkLabel by objectName and reuses it, so
 * repeated refreshes refill the same widgets. A click emits listRequested with the item stored on
 * the link. MayView turns a missing permission or an unreadable permission file into text shown in
 * place of the figures. Read errors are shown the same way. m_lineCount remembers the most rows
 * ever used, so rows left over from a longer earlier refresh can be hidden.
 */
#include "TodayPage.h"

#include "AmountText.h"
#include "LinkLabel.h"
#include "PermissionCheck.h"
#include "ProgramState.h"
#include "RecordKinds.h"
#include "SemesterCatalog.h"
#include "StatisticsStore.h"
#include "TimetableStore.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace {

const QString kAttendance = QStringLiteral("考勤管理");
const QString kDuty = QStringLiteral("值日卫生");
const QString kFunds = QStringLiteral("收支明细");
const QString kTimetableItem = QStringLiteral("查看课表");
const QString kPersonalTimetable = QStringLiteral("个人课表");
const QString kNone = QStringLiteral("无");

QString WeekdayName(const QDate& day)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday; the Chinese long day names are also what
    // DutyText matches rows against.
    return QLocale(QLocale::Chinese, QLocale::China).dayName(day.dayOfWeek(), QLocale::LongFormat);
}

} // namespace

TodayPage::TodayPage(ProgramState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("今日"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("标签_今日"));
    QFont headingFont = m_heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.5);
    headingFont.setBold(true);
    m_heading->setFont(headingFont);
    layout->addWidget(m_heading);
    m_lines = new QGridLayout;
    m_lines->setHorizontalSpacing(16);
    m_lines->setVerticalSpacing(10);
    m_lines->setColumnStretch(1, 1);
    layout->addLayout(m_lines);
    layout->addStretch(1);
}

bool TodayPage::MayView(const QString& kind, QString& refusal) const
{
    // Each of the three verdicts ends in the switch: Allowed returns at once, and the other two
    // fill refusal and return false.
    const PermissionAnswer answer = ReadPermission(kind, QStringLiteral("查看"), m_state.user);
    switch (answer.verdict) {
    case PermissionAnswer::Verdict::Allowed:
        return true;
    case PermissionAnswer::Verdict::Denied:
        refusal = QStringLiteral("（无权查看）");
        break;
    case PermissionAnswer::Verdict::Unreadable:
        refusal = QStringLiteral("（权限文件无法读取：%1）").arg(answer.reason);
        break;
    }
    return false;
}

void TodayPage::Refresh(const QDate& today)
{
    QString heading = QStringLiteral("今日　%1年%2月%3日 %4")
                          .arg(today.year())
                          .arg(today.month())
                          .arg(today.day())
                          .arg(WeekdayName(today));
    const QString semesterName = QFileInfo(m_state.user.semester.directory).fileName();
    // A catalog that cannot be read, or a semester not in it, leaves the week out.
    if (const Result<QList<Semester>> semesters = m_state.Semesters().Semesters(); semesters) {
        for (const Semester& semester : *semesters) {
            if (semester.name == semesterName && semester.start.isValid() && today >= semester.start)
                heading += QStringLiteral("　第%1周").arg(semester.start.daysTo(today) / 7 + 1);
        }
    }
    m_heading->setText(heading);

    // Row numbers fix the order on the page; the week lines start after these four.
    SetLine(0, QStringLiteral("今日_缺勤"), QStringLiteral("今日缺勤："), AbsencesText(today), kAttendance);
    SetLine(1, QStringLiteral("今日_值日"), QStringLiteral("今日值日："), DutyText(today), kDuty);
    SetLine(2, QStringLiteral("今日_课程"), QStringLiteral("今日课程："), LessonsText(today), kTimetableItem);
    SetLine(3, QStringLiteral("今日_班费"), QStringLiteral("班费余额："), BalanceText(), kFunds);
    SetWeekLines(4, today);
}

QString TodayPage::AbsencesText(const QDate& today)
{
    QString refusal;
    if (!MayView(kAttendance, refusal))
        return refusal;
    const Result<StatisticTable> absent
        = m_state.Statistics().RecordsOn(kAttendance, today, {QStringLiteral("状态")}, std::nullopt);
    if (!absent)
        return QStringLiteral("（无法读取：%1）").arg(absent.Error());
    QStringList names;
    for (const QVariantList& row : absent->rows)
        names << QStringLiteral("%1（%2）").arg(row.value(1).toString(), row.value(2).toString());
    return names.isEmpty() ? kNone : names.join(QStringLiteral("、"));
}

QString TodayPage::DutyText(const QDate& today)
{
    QString refusal;
    if (!MayView(kDuty, refusal))
        return refusal;
    // The first row whose column 0 equals today's weekday name gives the text; no match gives "无".
    const Result<StatisticTable> week = m_state.Statistics().DutyWeek(std::nullopt);
    if (!week)
        return QStringLiteral("（无法读取：%1）").arg(week.Error());
    for (const QVariantList& row : week->rows) {
        if (row.value(0).toString() == WeekdayName(today))
            return row.value(1).toString();
    }
    return kNone;
}

QString TodayPage::LessonsText(const QDate& today)
{
    const QList<QStringList> rows
        = TimetableStore::ReadTimetable(m_state.user.semester.timetableDatabase, kPersonalTimetable);
    QStringList lessons;
    for (const QStringList& row : rows) {
        // Column 0 holds the period and columns 1 to 7 hold Monday to Sunday, so a Wednesday reads
        // column 3. This line checks no permission.
        const QString subject = row.value(today.dayOfWeek()).trimmed();
        const QString period = row.value(0).trimmed();
        if (!subject.isEmpty() && !period.isEmpty())
            lessons << QStringLiteral("第%1节 %2")
                           .arg(period.toInt() > 0 ? QString::number(period.toInt()) : period, subject);
    }
    return lessons.isEmpty() ? kNone : lessons.join(QStringLiteral("；"));
}

QString TodayPage::BalanceText()
{
    QString refusal;
    if (!MayView(kFunds, refusal))
        return refusal;
    const Result<qint64> balance = m_state.Statistics().FundBalance(std::nullopt, {});
    if (!balance)
        return QStringLiteral("（无法读取：%1）").arg(balance.Error());
    return AmountText::Text(*balance) + QStringLiteral(" 元");
}

void TodayPage::SetWeekLines(int firstRow, const QDate& today)
{
    StatisticRange week;
    // Monday of today's week: a Wednesday (3) steps back 2 days, and the range ends 6 days later,
    // on Sunday.
    week.from = today.addDays(1 - today.dayOfWeek());
    week.to = week.from.addDays(6);
    const Result<StatisticTable> counts = m_state.Statistics().RecordsPerKind(week);
    int row = firstRow;
    if (!counts) {
        // This error line has an empty item, so clicking it emits nothing.
        SetLine(row++, QStringLiteral("本周_记录"), QStringLiteral("本周记录："),
                QStringLiteral("（无法读取：%1）").arg(counts.Error()), QString());
    } else {
        bool first = true;
        for (const QVariantList& count : counts->rows) {
            const QString kind = count.value(0).toString();
            QString refusal;
            const QString text = MayView(kind, refusal)
                ? QStringLiteral("%1：%2 条").arg(kind, QString::number(count.value(1).toLongLong()))
                : kind + refusal;
            // The name carries the kind, so a kind keeps its line across refreshes. Only the first
            // kind's row gets the caption.
            SetLine(row++, QStringLiteral("本周_") + kind, first ? QStringLiteral("本周新增：") : QString(), text,
                    kind);
            first = false;
        }
    }
    // Lines of an earlier refresh beyond these go.
    for (int extra = row; extra < m_lineCount; ++extra) {
        for (int column = 0; column < 2; ++column) {
            if (QLayoutItem* item = m_lines->itemAtPosition(extra, column); item && item->widget())
                item->widget()->hide();
        }
    }
    m_lineCount = std::max(m_lineCount, row);
}

void TodayPage::SetLine(int row, const QString& name, const QString& caption, const QString& text, const QString& item)
{
    // A line is reused only when both its named link and a caption at its row exist; otherwise a
    // new pair is added at that row.
    auto* link = findChild<LinkLabel*>(name);
    QLabel* captionLabel = nullptr;
    if (QLayoutItem* existing = m_lines->itemAtPosition(row, 0); existing)
        captionLabel = qobject_cast<QLabel*>(existing->widget());
    if (!link || !captionLabel) {
        captionLabel = new QLabel(this);
        link = new LinkLabel(name, QString(), this);
        link->setWordWrap(true);
        m_lines->addWidget(captionLabel, row, 0, Qt::AlignTop);
        m_lines->addWidget(link, row, 1);
        // The target is read at click time, so later refills redirect the link without a new
        // connection.
        connect(link, &LinkLabel::activated, this, [this, link] {
            const QString target = link->property("opens").toString();
            if (!target.isEmpty())
                emit listRequested(target);
        });
    }
    captionLabel->setText(caption);
    captionLabel->show();
    link->setText(text);
    // The caption and text together make the accessible name, so a screen reader hears the whole
    // line.
    link->setAccessibleName(caption + text);
    link->setProperty("opens", item);
    link->show();
    m_lineCount = std::max(m_lineCount, row + 1);
}

QString TodayPage::LineText(const QString& name) const
{
    const auto* link = findChild<LinkLabel*>(name);
    // An empty string means no line by that name has been made yet.
    return link ? link->text() : QString();
}
