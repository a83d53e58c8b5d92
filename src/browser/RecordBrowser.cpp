#include "RecordBrowser.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

template <typename Widget> Widget* Named(Widget* widget, const QString& name, const QString& accessibleName = {})
{
    widget->setObjectName(name);
    if (!accessibleName.isEmpty())
        widget->setAccessibleName(accessibleName);
    return widget;
}

QPushButton* Button(const QString& name, const QString& text, QWidget* parent)
{
    auto* button = Named(new QPushButton(text, parent), name);
    button->setAccessibleName(QString(text).remove(u' '));
    return button;
}

QComboBox* Choice(const QString& name, const QStringList& items, const QString& accessibleName, QWidget* parent)
{
    auto* combo = Named(new QComboBox(parent), name, accessibleName);
    combo->addItems(items);
    return combo;
}

} // namespace

RecordBrowser::RecordBrowser(QWidget* parent)
    : QWidget(parent)
{
    // Toolbar, with the font-size slider at its end.
    m_toolbar = Named(new QToolBar(this), QStringLiteral("工具条_导航1"), QStringLiteral("记录工具条"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_fontSlider = Named(new QSlider(Qt::Horizontal, this), QStringLiteral("滑块条1"), QStringLiteral("字号"));
    m_fontSlider->setRange(1, 5);
    m_fontSlider->setValue(2);
    m_fontSlider->setPageStep(1);
    m_fontSlider->setFixedWidth(80);
    auto* toolRow = new QHBoxLayout;
    toolRow->addWidget(m_toolbar, 1);
    toolRow->addWidget(m_fontSlider);

    // Search bar.
    m_fieldChoice = Choice(QStringLiteral("组合框_字段名"), {QStringLiteral("暂无")}, QStringLiteral("查询字段"), this);
    m_conditionChoice = Choice(QStringLiteral("组合框_条件"),
                               {QStringLiteral("无(*)"), QStringLiteral("等于(=)"), QStringLiteral("大于(>)"),
                                QStringLiteral("小于(<)")},
                               QStringLiteral("查询条件"), this);
    m_orderChoice = Choice(QStringLiteral("组合框_排序"),
                           {QStringLiteral("无(*)"), QStringLiteral("升序(ASC)"), QStringLiteral("降序(DESC)")},
                           QStringLiteral("排序方式"), this);
    m_searchText = Named(new QLineEdit(this), QStringLiteral("编辑框_查找"), QStringLiteral("查询内容"));
    m_searchButton = Button(QStringLiteral("按钮_查询"), QStringLiteral("查 询"), this);
    m_clearConditionsButton = Button(QStringLiteral("按钮_清空条件"), QStringLiteral("清空条件"), this);
    auto* searchRow = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_fieldChoice, m_conditionChoice, m_orderChoice})
        searchRow->addWidget(w);
    searchRow->addWidget(m_searchText, 1);
    searchRow->addWidget(m_searchButton);
    searchRow->addWidget(m_clearConditionsButton);

    // The grid in its frame, with the cell editor laid over it when a cell is edited.
    auto* listFrame = Named(new QFrame(this), QStringLiteral("外形框_右"));
    listFrame->setFrameShape(QFrame::StyledPanel);
    m_grid = Named(new QTableWidget(listFrame), QStringLiteral("超级列表框1"), QStringLiteral("记录列表"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_cellEditor = Named(new QLineEdit(m_grid->viewport()), QStringLiteral("编辑框_修改"), QStringLiteral("单元格编辑框"));
    m_cellEditor->hide();
    auto* listLayout = new QVBoxLayout(listFrame);
    listLayout->setContentsMargins(1, 1, 1, 1);
    listLayout->addWidget(m_grid);

    // Paging bar with the class filter.
    auto* pagingBar = Named(new QFrame(this), QStringLiteral("外形框_下"));
    m_classFilter = Choice(QStringLiteral("组合框1"), {QStringLiteral("全部")}, QStringLiteral("班级筛选"), pagingBar);
    m_firstPageButton = Button(QStringLiteral("按钮_首页"), QStringLiteral("首  页"), pagingBar);
    m_previousPageButton = Button(QStringLiteral("按钮_上一页"), QStringLiteral("上一页"), pagingBar);
    m_nextPageButton = Button(QStringLiteral("按钮_下一页"), QStringLiteral("下一页"), pagingBar);
    m_lastPageButton = Button(QStringLiteral("按钮_尾页"), QStringLiteral("尾  页"), pagingBar);
    m_pageNumber = Named(new QLineEdit(QStringLiteral("1"), pagingBar), QStringLiteral("编辑框1"), QStringLiteral("跳转页码"));
    m_pageNumber->setFixedWidth(48);
    m_jumpButton = Button(QStringLiteral("按钮_跳转"), QStringLiteral("跳  转"), pagingBar);
    m_pageLabel = Named(new QLabel(QStringLiteral("-/-"), pagingBar), QStringLiteral("透明标签_分页提示"),
                        QStringLiteral("分页提示"));
    auto* pagingRow = new QHBoxLayout(pagingBar);
    pagingRow->setContentsMargins(2, 2, 2, 2);
    for (QWidget* w : std::initializer_list<QWidget*>{m_classFilter, m_firstPageButton, m_previousPageButton,
                                                      m_nextPageButton, m_lastPageButton, m_pageNumber, m_jumpButton,
                                                      m_pageLabel})
        pagingRow->addWidget(w);
    pagingRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(toolRow);
    layout->addLayout(searchRow);
    layout->addWidget(listFrame, 1);
    layout->addWidget(pagingBar);
}

void RecordBrowser::ClearRecordList()
{
    m_grid->setRowCount(0);
    m_grid->setColumnCount(0);
    m_pageLabel->setText(QStringLiteral("-/-"));
}
