#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTableWidget;
class QToolBar;

// The right pane of the main window: the record toolbar with the font-size slider, the search
// bar, the record grid with its cell editor, and the paging bar with the class filter.
class RecordBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit RecordBrowser(QWidget* parent = nullptr);

    // Empties the grid of rows and columns and resets the page label to "-/-".
    void ClearRecordList();

    QTableWidget* Grid() const { return m_grid; }

private:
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
