#pragma once

#include <QDate>
#include <QWidget>

class LinkLabel;
class ProgramState;
class QGridLayout;
class QLabel;

// "今日": what the class teacher wants first on entering a semester. Today's date and week of the
// semester, today's absences, today's duty students (值日卫生 by weekday), today's lessons from the
// personal timetable, the class funds' balance and this week's records per kind. Each line opens
// its list: a click on it asks for that navigation item. A line whose kind the user may not view
// says so instead of its figures.
class TodayPage : public QWidget
{
    Q_OBJECT

public:
    explicit TodayPage(ProgramState& state, QWidget* parent = nullptr);

    // Reads the lines for the day afresh from the semester entered.
    void Refresh(const QDate& today);

    // The lines' texts, by their objectName, for the tests and screen readers alike.
    QString LineText(const QString& name) const;

signals:
    // The navigation item whose list a line opens ("考勤管理", "查看课表").
    void listRequested(const QString& item);

private:
    // Adds or refills a line: a caption and a text that opens the item's list.
    void SetLine(int row, const QString& name, const QString& caption, const QString& text, const QString& item);
    QString AbsencesText(const QDate& today);
    QString DutyText(const QDate& today);
    QString LessonsText(const QDate& today);
    QString BalanceText();
    void SetWeekLines(int firstRow, const QDate& today);
    bool MayView(const QString& kind, QString& refusal) const;

    ProgramState& m_state;
    QLabel* m_heading = nullptr;
    QGridLayout* m_lines = nullptr;
    int m_lineCount = 0;
};
