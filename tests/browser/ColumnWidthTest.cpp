#include "BrowserFixture.h"
#include "ProgramState.h"
#include "RecordBrowser.h"
#include "RecordKinds.h"
#include "ScriptedModalRunner.h"
#include "ScriptedPrompter.h"
#include "TestApplication.h"

#include <QHeaderView>
#include <QSlider>
#include <QTableWidget>
#include <QTest>

#include <vector>

namespace {

const QString kAttendance = QStringLiteral("考勤管理");
const QString kStudents = QStringLiteral("学生信息");

} // namespace

// The widths the teacher drags the grid's columns to stay with their kind, in this run and the
// next, until the font size changes.
class ColumnWidthTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStringList failures;
        QVERIFY2(m_pane.Prepare(failures), qPrintable(failures.join(u'\n')));
    }

    void init() { QVERIFY(m_pane.Start()); }

    void cleanup() { m_pane.Stop(); }

    void draggedWidthsStayWithTheirKindUntilTheFontChanges()
    {
        RecordBrowser* browser = m_pane.Browser();
        Show(browser, kAttendance);
        const std::vector<int> fitted = Widths(browser);
        QCOMPARE(fitted, Fitted(browser, kAttendance));
        browser->Grid()->horizontalHeader()->resizeSection(1, 173);
        browser->Grid()->horizontalHeader()->resizeSection(5, 61);
        std::vector<int> dragged = fitted;
        dragged[1] = 173;
        dragged[5] = 61;

        // Another kind keeps its own widths; back again, the dragged ones come back.
        Show(browser, kStudents);
        QCOMPARE(Widths(browser), Fitted(browser, kStudents));
        Show(browser, kAttendance);
        QCOMPARE(Widths(browser), dragged);

        // The next start reads them from the settings.
        {
            RecordBrowser next(*m_pane.State(), *m_pane.Prompter(), *m_pane.Runner());
            next.resize(900, 700);
            next.show();
            Show(&next, kAttendance);
            QCOMPARE(Widths(&next), dragged);
        }

        // A font step further, the columns fit the grid again, now and at the next start.
        auto* slider = browser->findChild<QSlider*>(QStringLiteral("滑块条1"));
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(slider->value(), 3);
        Show(browser, kAttendance);
        QCOMPARE(Widths(browser), Fitted(browser, kAttendance));
        RecordBrowser next(*m_pane.State(), *m_pane.Prompter(), *m_pane.Runner());
        next.resize(900, 700);
        next.show();
        Show(&next, kAttendance);
        QCOMPARE(Widths(&next), Fitted(&next, kAttendance));
    }

private:
    void Show(RecordBrowser* pane, const QString& kind)
    {
        m_pane.State()->user.currentKind = kind;
        pane->ShowKind(kind);
    }

    static std::vector<int> Widths(RecordBrowser* pane)
    {
        std::vector<int> widths;
        for (int column = 0; column < pane->Grid()->columnCount(); ++column)
            widths.push_back(pane->Grid()->columnWidth(column));
        return widths;
    }

    // The widths the kind gives its columns in the pane's grid.
    static std::vector<int> Fitted(RecordBrowser* pane, const QString& kind)
    {
        return FindRecordKind(kind)->ColumnWidths(pane->Grid()->viewport()->width());
    }

    BrowserFixture m_pane;
};

LUMORA_TEST_MAIN(ColumnWidthTest)
#include "ColumnWidthTest.moc"
