/*
 * Builds the statistics page: the choices on top, a hidden note, and a splitter with the table and
 * chart. Each change of the choices runs Reload, which reads the chosen definition over the chosen
 * range from the semester's statistics, keeps the result in m_shown and hands it to both table and
 * chart. Export and print act only on m_shown. They take the rows in the table's current order, so
 * a sort made on screen carries into the workbook and the printout. Refresh refills the choices
 * and explains when there is nothing to offer.
 */
#include "StatisticsPage.h"

#include "FileFilters.h"
#include "PermissionCheck.h"
#include "PrintPreviewWindow.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "RowListSource.h"
#include "StatisticCells.h"
#include "StatisticChartArea.h"
#include "StatisticChoices.h"
#include "StatisticTableView.h"
#include "StatisticsStore.h"
#include "TablePrintJob.h"
#include "Workbook.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

StatisticsPage::StatisticsPage(ProgramState& state, Prompter& prompter, ModalRunner& runner, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_prompter(prompter)
    , m_runner(runner)
{
    setObjectName(QStringLiteral("统计分析"));
    auto* layout = new QVBoxLayout(this);
    m_choices = new StatisticChoices(this);
    layout->addWidget(m_choices);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("标签_统计说明"));
    m_note->setWordWrap(true);
    m_note->hide();
    layout->addWidget(m_note);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_table = new StatisticTableView(splitter);
    m_chart = new StatisticChartArea(splitter);
    // The stretch factors 2:3 and the starting sizes 420 and 630 keep the same split between table
    // and chart.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({420, 630});
    layout->addWidget(splitter, 1);

    connect(m_choices, &StatisticChoices::changed, this, &StatisticsPage::Reload);
    connect(m_choices, &StatisticChoices::exportClicked, this, &StatisticsPage::ExportTable);
    connect(m_choices, &StatisticChoices::printClicked, this, &StatisticsPage::PrintStatistic);
}

QTableWidget* StatisticsPage::Table() const
{
    return m_table;
}

QChartView* StatisticsPage::ChartView() const
{
    return m_chart;
}

void StatisticsPage::Refresh()
{
    // Refill answers the permission files it could not read; with nothing chosen and none
    // unreadable, the user's group may view no statistic.
    const QStringList unreadable = m_choices->Refill(m_state);
    if (!m_choices->Chosen()) {
        ShowNote(unreadable.isEmpty() ? QStringLiteral("没有可查看的统计：当前用户组不能查看这些记录。")
                                      : QStringLiteral("权限文件无法读取，统计不能显示：") + unreadable.join(u'；'));
    }
    // Runs even with nothing chosen, so the old table and chart are cleared and the commands
    // disabled.
    Reload();
}

bool StatisticsPage::ShowStatistic(const QString& title)
{
    return m_choices->Choose(title);
}

void StatisticsPage::ShowNote(const QString& text)
{
    m_note->setText(text);
    m_note->show();
}

void StatisticsPage::ShowNothing()
{
    m_table->ShowNothing();
    m_chart->ShowNothing();
}

void StatisticsPage::Reload()
{
    // Cleared first, so export and print do nothing while nothing is chosen or the read has
    // failed.
    m_shown.reset();
    const StatisticDefinition* definition = m_choices->Chosen();
    m_choices->EnableCommands(definition != nullptr);
    if (!definition) {
        ShowNothing();
        return;
    }
    const StatisticRange range = m_choices->Range();
    // A reversed range is still read; the note only explains the empty result. An invalid end
    // skips the check.
    if (range.from.isValid() && range.to.isValid() && range.from > range.to)
        ShowNote(QStringLiteral("开始日期晚于结束日期，没有可统计的记录。"));
    else
        m_note->hide();
    const Result<StatisticTable> table = definition->read(m_state.Statistics(), range);
    if (!table) {
        ShowNote(QStringLiteral("统计没有完成：") + table.Error());
        m_table->setRowCount(0);
        m_chart->ShowNothing();
        return;
    }
    // The page keeps its own copy of the table, and export and print work from this copy.
    m_shown = *table;
    m_table->Show(*m_shown);
    m_chart->Show(*definition, *m_shown, palette());
}

void StatisticsPage::ExportTable()
{
    const StatisticDefinition* definition = m_choices->Chosen();
    if (!definition || !m_shown)
        return;
    const std::optional<QString> path
        = m_prompter.AskSaveFile(this, QStringLiteral("导出统计"), m_state.paths.simpleDirectory,
                                 {QStringLiteral("Excel文件（*.xlsx）"), QStringLiteral("Excel 97-2003文件（*.xls）")});
    if (!path)
        return;
    // The rows as the table shows them now, sorted or not.
    const StatisticTable& table = *m_shown;
    // Counts shown rows; each call of the row source fills one workbook row and answers false
    // after the last shown row.
    int next = 0;
    Workbook::SheetSource sheet {QStringLiteral("Sheet1"), table.columns, [&](Workbook::Row& row) {
                                     if (next >= m_table->rowCount())
                                         return false;
                                     row.clear();
                                     // The shown row is mapped back to the statistic's row, so the
                                     // workbook cell is built from the statistic's own value
                                     // rather than the shown text.
                                     const int source = m_table->SourceRow(next);
                                     for (int column = 0; column < table.columns.size(); ++column)
                                         row.push_back(StatisticCells::WorkbookCell(table, source, column));
                                     ++next;
                                     return true;
                                 }};
    QString error;
    if (!Workbook::WriteWorkbook(*path, {sheet}, error)) {
        ReportFailure(m_prompter, this, QStringLiteral("导出没有完成，没有写入文件。"), error);
        return;
    }
    m_prompter.ShowMessage(this, {}, QStringLiteral("导出成功，文件保存在：\n%1").arg(QDir::toNativeSeparators(*path)),
                           MessageIcon::Information);
}

void StatisticsPage::PrintStatistic()
{
    const StatisticDefinition* definition = m_choices->Chosen();
    if (!definition || !m_shown)
        return;
    // Printing needs the print right for the statistic's kind; any answer but the allowed one
    // stops here.
    if (CheckPermission(definition->kind, QStringLiteral("打印"), m_state.user, m_prompter, this) != u"允许")
        return;
    const QStringList details {m_choices->ClassText(), m_choices->RangeText(),
                               QStringLiteral("学期：") + QFileInfo(m_state.user.semester.directory).fileName()};
    auto job = std::make_unique<TablePrintJob>(QDate::currentDate());

    PrintTable chart;
    chart.title = definition->title;
    chart.details = details;
    // The figure callback captures these by value, so it paints the statistic as it was when
    // printing was asked, whatever a later Reload shows.
    const StatisticDefinition shownDefinition = *definition;
    const StatisticTable shownTable = *m_shown;
    const QPalette colours = palette();
    chart.figure = [shownDefinition, shownTable, colours](QPainter& painter, const QRectF& area) {
        StatisticChartArea::Paint(shownDefinition, shownTable, colours, painter, area);
    };
    // The chart's table has no rows; only its figure prints.
    job->AddTable(chart, std::make_unique<RowListSource>(QList<QStringList> {}));

    PrintTable printed;
    printed.title = definition->title;
    printed.details = details;
    for (int column = 0; column < m_shown->columns.size(); ++column)
        printed.columns.push_back({m_shown->columns[column], StatisticCells::Alignment(*m_shown, column)});
    // The printed table takes the texts as shown, in the current sort order.
    job->AddTable(printed, std::make_unique<RowListSource>(m_table->ShownTexts()));
    PrintPreviewWindow::Preview(*job, m_prompter, m_runner, m_state.paths.simpleDirectory, this);
}
