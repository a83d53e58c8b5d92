#pragma once

#include "StatisticDefinitions.h"

#include <QWidget>

#include <optional>

class ModalRunner;
class ProgramState;
class Prompter;
class QChartView;
class QLabel;
class QTableWidget;
class StatisticChartArea;
class StatisticChoices;
class StatisticTableView;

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

    QTableWidget* Table() const;
    QChartView* ChartView() const;

    void ExportTable();
    void PrintStatistic();

private:
    void Reload();
    void ShowNothing();
    void ShowNote(const QString& text);

    ProgramState& m_state;
    Prompter& m_prompter;
    ModalRunner& m_runner;
    StatisticChoices* m_choices = nullptr;
    QLabel* m_note = nullptr;
    StatisticTableView* m_table = nullptr;
    StatisticChartArea* m_chart = nullptr;
    std::optional<StatisticTable> m_shown;
};
