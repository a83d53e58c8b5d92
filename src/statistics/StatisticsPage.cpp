#include "StatisticsPage.h"

#include "FileFilters.h"
#include "PermissionCheck.h"
#include "PrintPreviewWindow.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "RecordStore.h"
#include "ReportFailure.h"
#include "RowListSource.h"
#include "SemesterCatalog.h"
#include "StatisticCells.h"
#include "StatisticChartBuilder.h"
#include "StatisticItem.h"
#include "StatisticsStore.h"
#include "TablePrintJob.h"
#include "Workbook.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kAllClasses = QStringLiteral("全部");
const QString kSemester = QStringLiteral("本学期");
const QString kMonth = QStringLiteral("本月");
const QString kCustom = QStringLiteral("自定义");

QString SemesterName(const ProgramState& state)
{
    return QFileInfo(state.user.semester.directory).fileName();
}

// A chart drawn into a printed page's area: laid out at a screen size of the area's shape, so
// that its type keeps its proportions, and scaled to the area.
void PaintChart(const StatisticDefinition& definition, const StatisticTable& table, const QPalette& palette,
                QPainter& painter, const QRectF& area)
{
    QGraphicsScene scene;
    QChart* chart = BuildStatisticChart(definition, table, palette);
    scene.addItem(chart);
    const qreal width = 1000;
    const qreal height = width * area.height() / area.width();
    chart->setGeometry(0, 0, width, height);
    scene.setSceneRect(0, 0, width, height);
    scene.render(&painter, area, QRectF(0, 0, width, height));
}

} // namespace

StatisticsPage::StatisticsPage(ProgramState& state, Prompter& prompter, ModalRunner& runner, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_prompter(prompter)
    , m_runner(runner)
{
    setObjectName(QStringLiteral("统计分析"));
    auto* layout = new QVBoxLayout(this);
    auto* controls = new QHBoxLayout;
    layout->addLayout(controls);

    auto label = [&](const QString& text) { controls->addWidget(new QLabel(text, this)); };
    label(QStringLiteral("统计："));
    m_statisticChoice = new QComboBox(this);
    m_statisticChoice->setObjectName(QStringLiteral("组合框_统计项目"));
    m_statisticChoice->setAccessibleName(QStringLiteral("统计项目"));
    m_statisticChoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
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

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("标签_统计说明"));
    m_note->setWordWrap(true);
    m_note->hide();
    layout->addWidget(m_note);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_table = new QTableWidget(splitter);
    m_table->setObjectName(QStringLiteral("表格_统计"));
    m_table->setAccessibleName(QStringLiteral("统计表"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_chartView = new QChartView(splitter);
    m_chartView->setObjectName(QStringLiteral("图表_统计"));
    m_chartView->setAccessibleName(QStringLiteral("统计图"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumWidth(320);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({420, 630});
    layout->addWidget(splitter, 1);

    connect(m_statisticChoice, &QComboBox::currentIndexChanged, this, [this] { Reload(); });
    connect(m_classChoice, &QComboBox::currentIndexChanged, this, [this] { Reload(); });
    connect(m_rangeChoice, &QComboBox::currentIndexChanged, this, [this] {
        ShowRangeChoice();
        Reload();
    });
    connect(m_from, &QDateEdit::dateChanged, this, [this] { Reload(); });
    connect(m_to, &QDateEdit::dateChanged, this, [this] { Reload(); });
    connect(m_export, &QPushButton::clicked, this, &StatisticsPage::ExportTable);
    connect(m_print, &QPushButton::clicked, this, &StatisticsPage::PrintStatistic);
    ShowRangeChoice();
}

void StatisticsPage::Refresh()
{
    m_refreshing = true;
    const QString chosen = m_statisticChoice->currentText();
    m_statisticChoice->clear();
    QStringList unreadable;
    for (const StatisticDefinition& definition : StatisticDefinitions()) {
        const PermissionAnswer answer = ReadPermission(definition.kind, QStringLiteral("查看"), m_state.user);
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
    if (const Result<QList<int>> classes = m_state.Records().Classes(QStringLiteral("学生信息")); classes) {
        for (const int classNumber : *classes)
            m_classChoice->addItem(QString::number(classNumber));
    }
    if (const int index = m_classChoice->findText(chosenClass); index >= 0)
        m_classChoice->setCurrentIndex(index);

    m_semesterStart = {};
    m_semesterEnd = {};
    // A catalog that cannot be read leaves the semester's range open: every record counts.
    if (const Result<QList<Semester>> semesters = m_state.Semesters().Semesters(); semesters) {
        for (const Semester& semester : *semesters) {
            if (semester.name == SemesterName(m_state)) {
                m_semesterStart = semester.start;
                m_semesterEnd = semester.end;
            }
        }
    }
    m_refreshing = false;
    if (m_statisticChoice->count() == 0) {
        m_note->setText(unreadable.isEmpty()
                            ? QStringLiteral("没有可查看的统计：当前用户组不能查看这些记录。")
                            : QStringLiteral("权限文件无法读取，统计不能显示：") + unreadable.join(u'；'));
        m_note->show();
    }
    Reload();
}

bool StatisticsPage::ShowStatistic(const QString& title)
{
    const int index = m_statisticChoice->findText(title);
    if (index < 0)
        return false;
    m_statisticChoice->setCurrentIndex(index);
    return true;
}

const StatisticDefinition* StatisticsPage::Shown() const
{
    for (const StatisticDefinition& definition : StatisticDefinitions()) {
        if (definition.title == m_statisticChoice->currentText())
            return &definition;
    }
    return nullptr;
}

StatisticRange StatisticsPage::Range() const
{
    StatisticRange range;
    bool isNumber = false;
    const int classNumber = m_classChoice->currentText().toInt(&isNumber);
    if (isNumber)
        range.classNumber = classNumber;
    const QString choice = m_rangeChoice->currentText();
    if (choice == kSemester) {
        range.from = m_semesterStart;
        range.to = m_semesterEnd;
    } else if (choice == kMonth) {
        const QDate today = QDate::currentDate();
        range.from = QDate(today.year(), today.month(), 1);
        range.to = range.from.addMonths(1).addDays(-1);
    } else {
        range.from = m_from->date();
        range.to = m_to->date();
    }
    return range;
}

QString StatisticsPage::RangeText() const
{
    const StatisticRange range = Range();
    if (!range.from.isValid() && !range.to.isValid())
        return QStringLiteral("时间：全部");
    return QStringLiteral("时间：%1 至 %2")
        .arg(range.from.isValid() ? range.from.toString(QStringLiteral("yyyy-M-d")) : QString(),
             range.to.isValid() ? range.to.toString(QStringLiteral("yyyy-M-d")) : QString());
}

QString StatisticsPage::ClassText() const
{
    return QStringLiteral("班级：") + m_classChoice->currentText();
}

void StatisticsPage::ShowRangeChoice()
{
    const bool custom = m_rangeChoice->currentText() == kCustom;
    m_from->setEnabled(custom);
    m_to->setEnabled(custom);
}

void StatisticsPage::Reload()
{
    if (m_refreshing)
        return;
    m_shown.reset();
    const StatisticDefinition* definition = Shown();
    m_export->setEnabled(definition != nullptr);
    m_print->setEnabled(definition != nullptr);
    if (!definition) {
        m_table->clear();
        m_table->setRowCount(0);
        m_table->setColumnCount(0);
        ShowChart(new QChart);
        return;
    }
    StatisticRange range = Range();
    if (range.from.isValid() && range.to.isValid() && range.from > range.to) {
        m_note->setText(QStringLiteral("开始日期晚于结束日期，没有可统计的记录。"));
        m_note->show();
    } else {
        m_note->hide();
    }
    const Result<StatisticTable> table = definition->read(m_state.Statistics(), range);
    if (!table) {
        m_note->setText(QStringLiteral("统计没有完成：") + table.Error());
        m_note->show();
        m_table->setRowCount(0);
        ShowChart(new QChart);
        return;
    }
    m_shown = *table;
    FillTable();
    ShowChart(BuildStatisticChart(*definition, *m_shown, palette()));
}

void StatisticsPage::ShowChart(QChart* chart)
{
    // The view lets go of the chart it showed without deleting it.
    QChart* old = m_chartView->chart();
    m_chartView->setChart(chart);
    delete old;
}

void StatisticsPage::FillTable()
{
    const StatisticTable& table = *m_shown;
    m_table->setSortingEnabled(false);
    m_table->clear();
    m_table->setColumnCount(static_cast<int>(table.columns.size()));
    m_table->setHorizontalHeaderLabels(table.columns);
    m_table->setRowCount(static_cast<int>(table.rows.size()));
    for (int row = 0; row < table.rows.size(); ++row) {
        const bool total = table.hasTotalRow && row == table.rows.size() - 1;
        for (int column = 0; column < table.columns.size(); ++column) {
            auto* item
                = new StatisticItem(StatisticCells::Text(table, row, column), table.rows[row].value(column), total);
            // Which row of the statistic it is, wherever a sort puts it.
            if (column == 0)
                item->setData(Qt::UserRole, row);
            if (column >= table.labelColumns)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (total) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            m_table->setItem(row, column, item);
        }
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
}

void StatisticsPage::ExportTable()
{
    const StatisticDefinition* definition = Shown();
    if (!definition || !m_shown)
        return;
    const std::optional<QString> path
        = m_prompter.AskSaveFile(this, QStringLiteral("导出统计"), m_state.paths.simpleDirectory,
                                 {QStringLiteral("Excel文件（*.xlsx）"), QStringLiteral("Excel 97-2003文件（*.xls）")});
    if (!path)
        return;
    // The rows as the table shows them now, sorted or not.
    const StatisticTable& table = *m_shown;
    int next = 0;
    Workbook::SheetSource sheet {QStringLiteral("Sheet1"), table.columns, [&](Workbook::Row& row) {
                                     if (next >= m_table->rowCount())
                                         return false;
                                     row.clear();
                                     const auto* first = dynamic_cast<StatisticItem*>(m_table->item(next, 0));
                                     const int source = first ? first->data(Qt::UserRole).toInt() : next;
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
    const StatisticDefinition* definition = Shown();
    if (!definition || !m_shown)
        return;
    if (CheckPermission(definition->kind, QStringLiteral("打印"), m_state.user, m_prompter, this) != u"允许")
        return;
    const QStringList details {ClassText(), RangeText(), QStringLiteral("学期：") + SemesterName(m_state)};
    auto job = std::make_unique<TablePrintJob>(QDate::currentDate());

    PrintTable chart;
    chart.title = definition->title;
    chart.details = details;
    const StatisticDefinition shownDefinition = *definition;
    const StatisticTable shownTable = *m_shown;
    const QPalette colours = palette();
    chart.figure = [shownDefinition, shownTable, colours](QPainter& painter, const QRectF& area) {
        PaintChart(shownDefinition, shownTable, colours, painter, area);
    };
    job->AddTable(chart, std::make_unique<RowListSource>(QList<QStringList> {}));

    PrintTable printed;
    printed.title = definition->title;
    printed.details = details;
    for (int column = 0; column < m_shown->columns.size(); ++column)
        printed.columns.push_back({m_shown->columns[column], StatisticCells::Alignment(*m_shown, column)});
    QList<QStringList> rows;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < m_table->columnCount(); ++column) {
            const QTableWidgetItem* item = m_table->item(row, column);
            cells << (item ? item->text() : QString());
        }
        rows << cells;
    }
    job->AddTable(printed, std::make_unique<RowListSource>(rows));
    PrintPreviewWindow::Preview(*job, m_prompter, m_runner, m_state.paths.simpleDirectory, this);
}
