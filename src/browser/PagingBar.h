#pragma once

#include "PageCommand.h"

#include <QFrame>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct PageState;

// The bar below the grid: the class filter, the page commands, the page to jump to and the page
// label ("1/4 ＆80条").
class PagingBar : public QFrame
{
    Q_OBJECT

public:
    explicit PagingBar(QWidget* parent = nullptr);

    // "全部" and then the classes.
    void ShowClasses(const QList<int>& classes);
    void ChooseAllClasses();
    // The page number typed for 跳转.
    int TypedPage() const;
    // The page a command goes to from the page shown; Jump to the page typed, kept within the pages.
    int TargetPage(PageCommand command, const PageState& page) const;
    void ShowPage(const PageState& page, bool withCount);
    void ShowNoPage();

signals:
    void pageRequested(PageCommand command);
    void classChosen(const QString& entry);

private:
    QComboBox* m_classFilter;
    QLineEdit* m_pageNumber;
    QLabel* m_pageLabel;
};
