/*
 * Builds the bar below the grid and turns its clicks into signals: each page button and the jump
 * button emit pageRequested with their command, and a class picked by the person emits
 * classChosen. The owner answers a page command by asking TargetPage for the page number, reads
 * that page, then shows it with ShowPage or ShowNoPage. The class list is refilled by ShowClasses
 * whenever another kind is shown.
 */
#include "PagingBar.h"

#include "AccessibleChoice.h"
#include "PageState.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

PagingBar::PagingBar(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("外形框_下"));
    m_classFilter = new QComboBox(this);
    m_classFilter->setObjectName(QStringLiteral("组合框1"));
    AccessibleChoice::Name(m_classFilter, QStringLiteral("班级筛选"));
    m_classFilter->addItem(QStringLiteral("全部"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(m_classFilter);

    const struct
    {
        const char16_t* name;
        const char16_t* text;
        PageCommand command;
    } buttons[] = {
        {u"按钮_首页", u"首  页", PageCommand::First},
        {u"按钮_上一页", u"上一页", PageCommand::Previous},
        {u"按钮_下一页", u"下一页", PageCommand::Next},
        {u"按钮_尾页", u"尾  页", PageCommand::Last},
    };
    for (const auto& button : buttons) {
        auto* pushButton = new QPushButton(QString::fromUtf16(button.text), this);
        pushButton->setObjectName(QString::fromUtf16(button.name));
        // The accessible name drops the spaces that pad the visible text, so "首  页" is read as
        // "首页".
        pushButton->setAccessibleName(QString::fromUtf16(button.text).remove(u' '));
        // The command is copied out of the table so each lambda keeps its own value.
        const PageCommand command = button.command;
        connect(pushButton, &QPushButton::clicked, this, [this, command] { emit pageRequested(command); });
        row->addWidget(pushButton);
    }
    m_pageNumber = new QLineEdit(QStringLiteral("1"), this);
    m_pageNumber->setObjectName(QStringLiteral("编辑框1"));
    m_pageNumber->setAccessibleName(QStringLiteral("跳转页码"));
    m_pageNumber->setFixedWidth(48);
    row->addWidget(m_pageNumber);
    auto* jump = new QPushButton(QStringLiteral("跳  转"), this);
    jump->setObjectName(QStringLiteral("按钮_跳转"));
    jump->setAccessibleName(QStringLiteral("跳转"));
    connect(jump, &QPushButton::clicked, this, [this] { emit pageRequested(PageCommand::Jump); });
    row->addWidget(jump);
    // A label is read out by its text; a name would replace "1/4 ＆80条" with the word "分页提示".
    m_pageLabel = new QLabel(QStringLiteral("-/-"), this);
    m_pageLabel->setObjectName(QStringLiteral("透明标签_分页提示"));
    m_pageLabel->setAccessibleDescription(QStringLiteral("分页提示：当前页/总页数 ＆记录数"));
    // The label takes the rest of the bar rather than an empty stretch beside it: a new page's text
    // is then whole at once, where a label sized to its previous text ("-/-") showed "1/" until
    // the bar was laid out again.
    row->addWidget(m_pageLabel, 1);

    connect(m_classFilter, &QComboBox::textActivated, this, &PagingBar::classChosen);
}

void PagingBar::ShowClasses(const QList<int>& classes)
{
    // Cleared and refilled so index 0 is always "全部", which ChooseAllClasses relies on.
    m_classFilter->clear();
    m_classFilter->addItem(QStringLiteral("全部"));
    for (const int classNumber : classes)
        m_classFilter->addItem(QString::number(classNumber));
    // Choosing the index from code does not emit textActivated, so refilling never requests a
    // filter by itself.
    m_classFilter->setCurrentIndex(0);
}

void PagingBar::ChooseAllClasses()
{
    m_classFilter->setCurrentIndex(0);
}

int PagingBar::TypedPage() const
{
    // Text that is no number gives 0, which TargetPage then raises to page 1.
    return m_pageNumber->text().toInt();
}

int PagingBar::TargetPage(PageCommand command, const PageState& page) const
{
    switch (command) {
    case PageCommand::First:
        return 1;
    case PageCommand::Previous:
        // From page 3 this gives 2; from page 1, or page 0 of an empty list, it gives 1.
        return std::max(page.currentPage - 1, 1);
    case PageCommand::Next:
        // On the last page, say 4 of 4, Next stays at 4; with no pages it gives 0.
        return page.currentPage < page.pageCount ? page.currentPage + 1 : page.pageCount;
    case PageCommand::Last:
        return page.pageCount;
    case PageCommand::Jump:
        // The upper bound is at least 1 so the range stays valid with no pages: typed 9 with 4
        // pages gives 4, typed 0 gives 1.
        return std::clamp(TypedPage(), 1, std::max(page.pageCount, 1));
    }
    // Reached only for a value outside the listed commands; the page stays where it is.
    return page.currentPage;
}

void PagingBar::ShowPage(const PageState& page, bool withCount)
{
    // Page 1 of 4 with 80 records and the count asked for reads "1/4 ＆80条"; without the count it
    // reads "1/4".
    QString text = QString::number(page.currentPage) + u'/' + QString::number(page.pageCount);
    if (withCount)
        text += QStringLiteral(" ＆") + QString::number(page.recordCount) + u'条';
    m_pageLabel->setText(text);
}

void PagingBar::ShowNoPage()
{
    m_pageLabel->setText(QStringLiteral("-/-"));
}
