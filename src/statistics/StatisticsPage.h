#pragma once

#include "StatisticDefinitions.h"

#include <QWidget>

#include <optional>

class ModalRunner;
class ProgramState;
class Prompter;
class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

// "统计分析": one statistic at a time, its table (sortable by any column) and its chart beside
// it, for one class or all and over the semester, a month or days of the person's choosing.
// Only the statistics of kinds the user may view (查看) are offered. The table goes out to a
// workbook (导出) and, with its chart, to the printer or a PDF (打印).
class StatisticsPage : public QWidget
{
    Q_OBJECT

public:
    StatisticsPage(ProgramState& state, Prompter& prompter, ModalRunner& runner, QWidget* parent = nullptr);

    // Offers the statistics and classes of the semester entered, and shows the chosen statistic.
    void Refresh();
    // Shows the statistic of that title; false when it is not offered.
    bool ShowStatistic(const QString& title);

    QTableWidget* Table() const { return m_table; }
    QChartView* ChartView() const { return m_chartView; }

    void ExportTable();
    void PrintStatistic();

private:
    const StatisticDefinition* Shown() const;
    StatisticRange Range() const;
    QString RangeText() const;
    QString ClassText() const;
    void Reload();
    void FillTable();
    void ShowChart(QChart* chart);
    void ShowRangeChoice();

    ProgramState& m_state;
    Prompter& m_prompter;
    ModalRunner& m_runner;
    QComboBox* m_statisticChoice = nullptr;
    QComboBox* m_classChoice = nullptr;
    QComboBox* m_rangeChoice = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_print = nullptr;
    QLabel* m_note = nullptr;
    QTableWidget* m_table = nullptr;
    QChartView* m_chartView = nullptr;
    // The semester's first and last day; invalid when the catalog does not know them.
    QDate m_semesterStart;
    QDate m_semesterEnd;
    std::optional<StatisticTable> m_shown;
    bool m_refreshing = false;
};
