#include "DbConnection.h"
#include "DbRecordset.h"
#include "PermissionCheck.h"
#include "ProgramState.h"
#include "RecordBrowser.h"
#include "RecordKinds.h"
#include "ScriptedModalRunner.h"
#include "ScriptedPrompter.h"
#include "SemesterFixture.h"
#include "TestApplication.h"
#include "Workbook.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include <memory>

namespace {

enum Position
{
    Add = 0,
    Hint = 2,
    Delete = 4,
    Pending = 6,
    Print = 8,
    Import = 10,
    Export = 12,
    FontSize = 14,
};

QDate Day(int day)
{
    return QDate(2015, 3, day);
}

} // namespace

class RecordCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStringList failures;
        QVERIFY2(m_semester.Prepare(failures), qPrintable(failures.join(u'\n')));
    }

    void init()
    {
        m_state = m_semester.Start();
        QVERIFY(m_state);
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_runner = std::make_unique<ScriptedModalRunner>();
        m_browser = std::make_unique<RecordBrowser>(*m_state, *m_prompter, *m_runner);
        m_browser->resize(900, 700);
        m_browser->show();
        QTableWidget* grid = m_browser->Grid();
        grid->setFixedSize(606, 240);
        grid->verticalHeader()->setMinimumSectionSize(1);
        grid->verticalHeader()->setDefaultSectionSize(20);
        m_browser->MeasureRowHeight();
    }

    void cleanup()
    {
        m_browser.reset();
        m_runner.reset();
        m_prompter.reset();
        m_semester.Stop();
    }

    void toolbarCarriesTheCommandsInOrder()
    {
        QStringList texts;
        for (const QAction* item : m_browser->Toolbar()->actions())
            texts << (item->isSeparator() ? QStringLiteral("|") : item->text());
        // 打印 takes the second of the two 待定 places.
        QCOMPARE(texts.join(QString()), QStringLiteral(" 新增 | 修改 | 删除 | 待定 | 打印 | 导入| 导出 | 字号"));
    }

    void deleteRemovesEveryRecordOfTheSelectedKey_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<QVariantList>>("rows");
        QTest::addColumn<int>("selected"); // in the order inserted
        QTest::addColumn<QList<int>>("remaining");

        QTest::newRow("考勤管理 by 学号 and 日期") << "考勤管理"
                                                   << QList<QVariantList> {{1, "甲", 5, Day(7), "病假", "a"},
                                                                           {2, "甲", 5, Day(7), "事假", "b"},
                                                                           {1, "甲", 5, Day(8), "病假", "c"},
                                                                           {1, "乙", 6, Day(7), "病假", "d"}}
                                                   << 0 << QList<int> {2, 3};
        QTest::newRow("学生信息 by 学号 in every class")
            << "学生信息"
            << QList<QVariantList> {{1, "甲", 5, "男", Day(1), "", "", "", "", "", "", "", "", ""},
                                    {2, "乙", 5, "女", Day(2), "", "", "", "", "", "", "", "", ""},
                                    {2, "丙", 6, "女", Day(3), "", "", "", "", "", "", "", "", ""}}
            << 1 << QList<int> {2};
        QTest::newRow("班会记录 by 日期")
            << "班会记录" << QList<QVariantList> {{1, Day(7), "a", "", ""}, {2, Day(8), "b", "", ""}} << 1
            << QList<int> {0};
        QTest::newRow("值日卫生 by a quoted 星期") << "值日卫生"
                                                   << QList<QVariantList> {{1, "甲", 5, "星期'一", "扫地"},
                                                                           {1, "甲", 5, "星期一", "拖地"},
                                                                           {1, "甲", 5, "星期'一'", "擦窗"}}
                                                   << 0 << QList<int> {1, 2};
        QTest::newRow("收支明细 by 日期, 金额 and 收支") << "收支明细"
                                                         << QList<QVariantList> {{1, Day(7), 10, "收入", "a"},
                                                                                 {2, Day(7), 10, "收入", "b"},
                                                                                 {1, Day(7), 10, "支出", "c"},
                                                                                 {1, Day(7), 11, "收入", "d"}}
                                                         << 0 << QList<int> {2, 3};
        QTest::newRow("谈话记录 by 学号, 日期 and 主题")
            << "谈话记录" << QList<QVariantList> {{1, "甲", 5, Day(7), "谈心", "a"}, {1, "甲", 5, Day(7), "作业", "b"}}
            << 1 << QList<int> {0};
    }

    void deleteRemovesEveryRecordOfTheSelectedKey()
    {
        QFETCH(QString, kind);
        QFETCH(QList<QVariantList>, rows);
        QFETCH(int, selected);
        QFETCH(QList<int>, remaining);
        for (const QVariantList& row : rows)
            Insert(kind, row);
        Show(kind);
        // Rows show in stored order: the grid's row is the inserted one.
        m_browser->Grid()->selectRow(selected);

        m_browser->RunRecordCommand(Delete);

        QList<QVariantList> expected;
        for (int index : remaining)
            expected << rows[index];
        QCOMPARE(StoredRows(kind), expected);
        QCOMPARE(m_browser->Grid()->rowCount(), static_cast<int>(remaining.size()));
        QVERIFY(m_prompter->calls().empty());
        if (kind == u"学生信息")
            QCOMPARE(ClassFilterItems(), (QStringList {QStringLiteral("全部"), QStringLiteral("2")}));
    }

    void deleteWithoutASelectedRowDeletesNothing()
    {
        Insert(QStringLiteral("奖惩记录"), {1, "甲", 5, Day(7), "奖励", "a"});
        Show(QStringLiteral("奖惩记录"));
        m_browser->Grid()->clearSelection();
        m_browser->RunRecordCommand(Delete);
        QCOMPARE(StoredRows(QStringLiteral("奖惩记录")).size(), 1);
    }

    void aForbiddenCommandDoesNothingButSaySo()
    {
        Insert(QStringLiteral("奖惩记录"), {1, "甲", 5, Day(7), "奖励", "a"});
        m_state->user.group = QStringLiteral("课代表");
        Forbid(QStringLiteral("课代表"), QStringLiteral("删除"), QStringLiteral("奖惩记录"));
        Show(QStringLiteral("奖惩记录"));
        m_browser->Grid()->selectRow(0);

        m_browser->RunRecordCommand(Delete);

        QCOMPARE(m_state->user.currentAction, QStringLiteral("删除"));
        QCOMPARE(StoredRows(QStringLiteral("奖惩记录")).size(), 1);
        QCOMPARE(m_prompter->calls().size(), size_t(1));
        QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("权限不够，请联系管理员调整权限！"));
        // Another kind is not governed by that row.
        Insert(QStringLiteral("考勤管理"), {1, "甲", 5, Day(7), "病假", "a"});
        Show(QStringLiteral("考勤管理"));
        m_browser->Grid()->selectRow(0);
        m_browser->RunRecordCommand(Delete);
        QVERIFY(StoredRows(QStringLiteral("考勤管理")).isEmpty());
    }

    void addOpensTheKindsFormOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("值日卫生") << "值日卫生"
                                  << "考值日卫生操作界面";
        QTest::newRow("学生信息 in add mode") << "学生信息"
                                              << "学生信息操作界面";
    }

    void addOpensTheKindsFormOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        Show(kind);
        m_runner->push([&](QDialog&) {
            // A second 新增 while the form is open opens nothing.
            m_browser->RunRecordCommand(Add);
        });
        m_browser->RunRecordCommand(Add);
        QCOMPARE(m_runner->titles(), QStringList {title});
        QCOMPARE(m_state->user.currentAction, QStringLiteral("新增"));
        // Closed, it opens again.
        m_browser->RunRecordCommand(Add);
        QCOMPARE(m_runner->titles().size(), 2);
    }

    void messagesOfTheHintAndThePlaceholders_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::newRow("修改")
            << int(Hint)
            << "为了简化操作，双击表项即可进行修改，这样可以极大地提高效率！\n\n特别说明：固定信息（如姓名、"
               "学号等）无法进行修改；可变动信息（如原因、详情等）可以随意修改！！！";
        QTest::newRow("待定") << int(Pending) << "-_-# 代码太多，敲代码太累啊！各位客官，耐心等等吧···";
        QTest::newRow("字号 does nothing") << int(FontSize) << QString();
    }

    void messagesOfTheHintAndThePlaceholders()
    {
        QFETCH(int, position);
        QFETCH(QString, text);
        Show(QStringLiteral("考勤管理"));
        m_browser->RunRecordCommand(position);
        if (text.isEmpty()) {
            QVERIFY(m_prompter->calls().empty());
            return;
        }
        QCOMPARE(m_prompter->calls().size(), size_t(1));
        QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("系统提示"));
        QCOMPARE(m_prompter->lastMessage()->icon, MessageIcon::Warning);
        QCOMPARE(m_prompter->lastMessage()->text, text);
    }

    // 导入 reads into the kind shown: here 考勤管理.
    void importAppendsToTheKindShownAndSaysSoOnlyOnSuccess()
    {
        const QString kind = QStringLiteral("考勤管理");
        Show(kind);
        const QString workbook = m_semester.Root() + QStringLiteral("/考勤.xlsx");
        QVERIFY(WriteAttendance(workbook, {{"1", "甲", "5", "2015-3-7", "病假", "发烧"}}));

        m_prompter->pushText(workbook);
        m_browser->RunRecordCommand(Import);
        QCOMPARE(m_prompter->calls().front().filters,
                 (QStringList {QStringLiteral("Excel文件（*.xls）"), QStringLiteral("Excel文件（*.xlsx）")}));
        QCOMPARE(m_prompter->calls().front().directory, m_state->paths.simpleDirectory);
        QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("导入成功"));
        QCOMPARE(m_prompter->lastMessage()->icon, MessageIcon::Information);
        QCOMPARE(StoredRows(kind), (QList<QVariantList> {{1, "甲", 5, Day(7), "病假", "发烧"}}));
        QCOMPARE(m_browser->Grid()->rowCount(), 1);

        // A bad row: nothing is added, and the message says where.
        QVERIFY(WriteAttendance(workbook,
                                {{"1", "乙", "6", "2015-3-8", "病假", ""}, {"三班", "丙", "7", "2015-3-8", "", ""}}));
        m_prompter->clear();
        m_prompter->pushText(workbook);
        m_browser->RunRecordCommand(Import);
        QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("出错啦"));
        QVERIFY2(m_prompter->lastMessage()->text.contains(QStringLiteral("三班")),
                 qPrintable(m_prompter->lastMessage()->text));
        QCOMPARE(StoredRows(kind).size(), 1);

        // Cancelled while it runs: nothing is added.
        QVERIFY(WriteAttendance(workbook, {{"1", "乙", "6", "2015-3-8", "病假", ""}}));
        m_prompter->clear();
        m_prompter->pushText(workbook);
        m_prompter->cancelProgressAt(1);
        m_browser->RunRecordCommand(Import);
        QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("导入已取消，没有添加任何记录。"));
        QCOMPARE(StoredRows(kind).size(), 1);

        // A cancelled dialog does nothing at all.
        m_prompter->clear();
        m_prompter->pushText(std::nullopt);
        m_browser->RunRecordCommand(Import);
        QCOMPARE(m_prompter->calls().size(), size_t(1));
    }

    void exportWritesTheKindShownAndSaysSoOnlyOnSuccess()
    {
        const QString kind = QStringLiteral("考勤管理");
        Insert(kind, {1, "甲", 5, Day(7), "病假", "发烧"});
        Show(kind);
        const QString workbook = m_semester.Root() + QStringLiteral("/导出.xls");

        m_prompter->pushText(workbook);
        m_browser->RunRecordCommand(Export);
        QCOMPARE(m_prompter->calls().front().kind, PromptCall::Kind::SaveFile);
        QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("导出成功"));
        Workbook::Sheet sheet;
        QString error;
        QVERIFY2(Workbook::ReadSheet(workbook, QStringLiteral("Sheet1"), sheet, error), qPrintable(error));
        QCOMPARE(sheet.header, FindRecordKind(kind)->ColumnNames());
        QCOMPARE(sheet.rows.size(), size_t(1));

        // A path the workbook cannot be written to says so.
        m_prompter->clear();
        m_prompter->pushText(m_semester.Root() + QStringLiteral("/没有这个目录/导出.xls"));
        m_browser->RunRecordCommand(Export);
        QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("出错啦"));
    }

private:
    void Show(const QString& kind)
    {
        m_state->user.currentKind = kind;
        m_browser->ShowKind(kind);
        m_prompter->clear();
    }

    void Insert(const QString& kind, const QVariantList& values)
    {
        QStringList marks;
        for (qsizetype i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        Run(m_state->user.semester.database, QStringLiteral("insert into [%1] values (%2)").arg(kind, marks.join(u',')),
            values);
    }

    void Forbid(const QString& group, const QString& action, const QString& kind)
    {
        const QString database = m_state->user.semester.permissionDatabase;
        Run(database, QStringLiteral("create table [%1] (%2)").arg(group, PermissionTableColumns()), {});
        Run(database, QStringLiteral("insert into [%1] (权限, [%2]) values (?, ?)").arg(group, kind),
            {action, QStringLiteral("禁止")});
    }

    static void Run(const QString& database, const QString& statement, const QVariantList& values)
    {
        DbConnection connection;
        QVERIFY(connection.OpenDatabaseFile(database, QString(), false));
        DbRecordset records;
        records.Bind(connection);
        records.Open(statement, values);
        QVERIFY2(connection.LastErrorText().isEmpty(), qPrintable(connection.LastErrorText()));
        records.Close();
        connection.Close();
    }

    // The kind's rows in stored order, each value as the column's type reads.
    QList<QVariantList> StoredRows(const QString& kind) const
    {
        const RecordKind* found = FindRecordKind(kind);
        QList<QVariantList> rows;
        DbConnection connection;
        if (!connection.OpenDatabaseFile(m_state->user.semester.database, QString(), false))
            return rows;
        DbRecordset records;
        records.Bind(connection);
        records.Open(QStringLiteral("select * from [") + kind + u']');
        for (int n = records.RecordCount(); n > 0; --n) {
            QVariantList row;
            for (const RecordColumn& column : found->columns) {
                switch (column.type) {
                case ColumnType::Integer:
                    row << records.GetInteger(column.name);
                    break;
                case ColumnType::Date:
                    row << records.GetDate(column.name).date();
                    break;
                case ColumnType::Text:
                    row << records.GetText(column.name);
                    break;
                }
            }
            rows << row;
            records.MoveNext();
        }
        records.Close();
        connection.Close();
        return rows;
    }

    QStringList ClassFilterItems() const
    {
        const auto* filter = m_browser->findChild<QComboBox*>(QStringLiteral("组合框1"));
        QStringList items;
        for (int i = 0; i < filter->count(); ++i)
            items << filter->itemText(i);
        return items;
    }

    // A 考勤管理 workbook of text cells under the kind's header.
    static bool WriteAttendance(const QString& path, const QList<QStringList>& rows)
    {
        qsizetype next = 0;
        Workbook::SheetSource sheet {QStringLiteral("Sheet1"),
                                     FindRecordKind(QStringLiteral("考勤管理"))->ColumnNames(),
                                     [&](Workbook::Row& row) {
                                         if (next == rows.size())
                                             return false;
                                         row.clear();
                                         for (const QString& text : rows[next])
                                             row.push_back(Workbook::Cell::FromText(text));
                                         ++next;
                                         return true;
                                     }};
        QString error;
        const bool written = Workbook::WriteWorkbook(path, {sheet}, error);
        if (!written)
            qWarning("%s", qPrintable(error));
        return written;
    }

    SemesterFixture m_semester;
    ProgramState* m_state = nullptr;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<ScriptedModalRunner> m_runner;
    std::unique_ptr<RecordBrowser> m_browser;
};

LUMORA_TEST_MAIN(RecordCommandsTest)

#include "RecordCommandsTest.moc"
