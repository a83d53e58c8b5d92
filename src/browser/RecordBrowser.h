#pragma once

#include "ListQuery.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

#include <optional>

class ModalRunner;
class ProgramState;
class Prompter;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTableWidget;
class QToolBar;
class QDialog;
enum class RecordActionId;
struct PageState;
struct RecordKind;

// The right pane of the main window: the record toolbar with the font-size slider, the search
// bar, the record grid with its cell editor, and the paging bar with the class filter. It shows
// one record kind of the current semester a page at a time, read and changed through the
// semester's RecordStore.
class RecordBrowser : public QWidget
{
    Q_OBJECT

public:
    enum class PageCommand
    {
        First,
        Previous,
        Next,
        Last,
        Jump,
    };

    RecordBrowser(ProgramState& state, Prompter& prompter, ModalRunner& runner, QWidget* parent = nullptr);

    // Empties the grid of rows and columns and resets the page label to "-/-".
    void ClearRecordList();

    // Shows the first page of a kind's table with the kind's columns and classes.
    void ShowKind(const QString& kind);
    void RebuildColumns(const QString& kind);
    void RefillClassFilter(const QString& kind);
    // Loads the first page of a kind's whole table.
    void LoadFirstPage(const QString& kind);
    // Loads the first page of a query on the kind shown; page is that kind's paging. A source that
    // cannot be read shows no records; the answer says why, empty when it was read.
    QString LoadFirstPage(const ListQuery& source, PageState& page);
    // Every page command, search and class filter first asks the permission check for 查看 on the
    // kind shown.
    void MovePage(PageCommand command);
    // Reads the row height from the grid's layout and sizes the cell editor to it.
    void MeasureRowHeight();

    void RunSearch();
    void ApplyClassFilter(const QString& entry);
    void ClearConditions();

    // A command of the record toolbar (the table of record actions). One that reads or changes
    // records first asks the permission check for its permission; all act on the kind the grid shows.
    void RunRecordCommand(RecordActionId id);
    QToolBar* Toolbar() const { return m_toolbar; }

    // A double click at a point of the grid's viewport: opens the student form on the row of
    // 学生信息, or lays the cell editor over an editable cell of a class record; either only after
    // the permission check allowed 修改 on the kind.
    void BeginCellEdit(const QPoint& at);
    // Ends an edit in progress: the text goes into the cell and the kind's table, and the kind is
    // shown again from its first page. Without an edit in progress it does nothing.
    void EndCellEdit();
    // Ends an edit in progress without storing it: the cell keeps its text.
    void CancelCellEdit();

    int RowHeight() const { return m_rowHeight; }
    const ListQuery& CurrentListQuery() const { return m_listQuery; }
    QTableWidget* Grid() const { return m_grid; }

signals:
    // The font size changed: the navigation goes back to its root before the grid is re-measured.
    void navigationResetRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The last double click on a cell, kept until the next one.
    struct CellHit
    {
        QPoint at; // in the grid's viewport
        int row = -1;
        int column = -1;
        QString kind;
        // The row's key values as it was double-clicked, before the edit could change one of them.
        QStringList keyTexts;
    };

    void OpenStudentForm(int row);
    // The kind's entry form, opened modally unless one is open already.
    void OpenEntryForm(const RecordKind& kind);
    void DeleteSelectedRecord(const RecordKind& kind);
    void ImportWorkbook(const RecordKind& kind);
    void ExportWorkbook(const RecordKind& kind);
    // The list shown, every row of its source in its order, previewed and then printed or saved as
    // a PDF; for 学生信息 the person may take the class roster instead.
    void PrintShownList(const RecordKind& kind);
    // Writes the edited text of the hit column into the kind's table; false when the database
    // could not be opened or refused the statement.
    bool StoreCellEdit(const RecordKind& kind, const QString& text);
    // The permission check's 查看 for the kind shown, before a page, a search or a class filter
    // reads its rows; a refusal empties the grid.
    bool MayView(const RecordKind& kind);
    // The permission check's 修改, before the cell editor or the student form opens.
    bool MayChange(const RecordKind& kind);
    // The current record kind when the grid shows its columns, else nullptr.
    const RecordKind* CurrentKind() const;
    int RowsPerPage() const;
    // Appends the rows of a page, each as the texts of its cells.
    void FillRows(const QList<QStringList>& rows);
    // The field names of the source shown; a source that could not be read offers the shown kind's
    // columns, so that the search bar stays usable.
    void RefillFieldChoice(const QStringList& columns, bool opened);
    // Runs a search or class-filter query, and says why when its source could not be read.
    void ShowQuery(const ListQuery& query, PageState& page);
    // Rows as high as the grid's font asks, and never lower than the cell editor laid over a row
    // needs to show a whole line of it.
    void FitRowsToFont();
    void WritePageLabel(const PageState& page, bool withCount);
    void ApplyFontStep(int position);
    static ListQuery TableQuery(const QString& kind);

    ProgramState& m_state;
    Prompter& m_prompter;
    ModalRunner& m_runner;
    CellHit m_cellHit;
    bool m_editing = false;
    QPointer<QDialog> m_entryForm; // while an entry form is open, so that it opens once
    int m_rowHeight = 0;
    QString m_columnsKind; // the kind whose columns the grid shows
    ListQuery m_listQuery; // the latest search or class-filter selection
    ListQuery m_shownQuery; // the source of the rows shown

    QToolBar* m_toolbar;
    QSlider* m_fontSlider;
    QComboBox* m_fieldChoice;
    QComboBox* m_conditionChoice;
    QComboBox* m_orderChoice;
    QLineEdit* m_searchText;
    QPushButton* m_searchButton;
    QPushButton* m_clearConditionsButton;
    QTableWidget* m_grid;
    QLineEdit* m_cellEditor;
    QComboBox* m_classFilter;
    QPushButton* m_firstPageButton;
    QPushButton* m_previousPageButton;
    QPushButton* m_nextPageButton;
    QPushButton* m_lastPageButton;
    QLineEdit* m_pageNumber;
    QPushButton* m_jumpButton;
    QLabel* m_pageLabel;
};
