#pragma once

#include <QString>
#include <QStringList>

class QAction;
class QTableWidget;
class RecordBrowser;
enum class RecordActionId;

// What the tests look at and press on a record pane, the one of a BrowserFixture or the one in a
// MainWindowFixture's window: the grid's columns and cells, the paging bar's label and the
// toolbar's commands, by their id in the table of record actions or by their caption.
class RecordPaneProbe
{
public:
    explicit RecordPaneProbe(RecordBrowser* pane);

    QTableWidget* Grid() const;
    // The column under that caption; -1 when there is none.
    int ColumnIndex(const QString& caption) const;
    // The text of the cell; "<none>" when the row or column does not exist.
    QString Cell(int row, const QString& column) const;
    // The texts of the column, every row the grid shows.
    QStringList Column(const QString& column) const;
    // The paging bar's "1/3 ＆20条".
    QString PageLabel() const;

    QAction* ToolbarAction(RecordActionId id) const;
    // Clicks the toolbar's entry of that caption (spaces aside); fails the test when there is none.
    void ClickToolbar(const QString& caption) const;
    void ClickToolbar(RecordActionId id) const;

private:
    RecordBrowser* m_pane;
};
