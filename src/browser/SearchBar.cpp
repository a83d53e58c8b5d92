/*
 * Builds the search bar and turns its widgets into three signals. Typing in the quick search
 * restarts a single-shot timer, and quickSearchRequested fires once typing pauses for 400 ms.
 * Enter in the quick search fires it at once and drops the pending pause. The 查询 button and Enter
 * in the search text emit searchRequested, and 清空条件 emits clearRequested. The owner then reads the
 * field, the comparison, the order and the text through the getters. The comparison and order
 * getters return only the text in parentheses of the chosen item.
 */
#include "SearchBar.h"

#include "AccessibleChoice.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

// A choice without a label of its own, heard by what it is for.
QComboBox* Choice(const QString& name, const QStringList& items, const QString& accessibleName, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    AccessibleChoice::Name(combo, accessibleName);
    combo->addItems(items);
    return combo;
}

QPushButton* Button(const QString& name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Spaces are removed for screen readers, so the button captioned "查 询" is heard as "查询".
    button->setAccessibleName(QString(text).remove(u' '));
    return button;
}

// The operator of a choice such as "等于(=)": the text between the first "(" and the next ")".
QString ChoiceOperator(const QString& text)
{
    // For "升序(ASC)", open is 2 and close is 6, so mid(3, 3) gives "ASC". Text without both
    // parentheses gives an empty string.
    const qsizetype open = text.indexOf(u'(');
    if (open < 0)
        return {};
    // The search for ")" starts after "(", so a ")" standing before it is not taken.
    const qsizetype close = text.indexOf(u')', open + 1);
    if (close < 0)
        return {};
    return text.mid(open + 1, close - open - 1);
}

// Long enough not to search at every letter of a name being typed.
constexpr int kTypingPauseMs = 400;

} // namespace

SearchBar::SearchBar(QWidget* parent)
    : QWidget(parent)
{
    m_quickText = new QLineEdit(this);
    m_quickText->setObjectName(QStringLiteral("编辑框_快速查找"));
    m_quickText->setAccessibleName(QStringLiteral("快速查找"));
    m_quickText->setPlaceholderText(QStringLiteral("快速查找：姓名、拼音首字母、学号……"));
    m_quickText->setClearButtonEnabled(true);
    m_quickText->setMinimumWidth(180);
    m_typingPause = new QTimer(this);
    // Single-shot and restarted by each edit, so it fires only once, 400 ms after the last
    // keystroke.
    m_typingPause->setSingleShot(true);
    m_typingPause->setInterval(kTypingPauseMs);
    // Only a placeholder item until OfferFields supplies the kind's fields.
    m_fieldChoice = Choice(QStringLiteral("组合框_字段名"), {QStringLiteral("暂无")}, QStringLiteral("查询字段"), this);
    m_conditionChoice = Choice(
        QStringLiteral("组合框_条件"),
        {QStringLiteral("无(*)"), QStringLiteral("等于(=)"), QStringLiteral("大于(>)"), QStringLiteral("小于(<)")},
        QStringLiteral("查询条件"), this);
    m_orderChoice = Choice(QStringLiteral("组合框_排序"),
                           {QStringLiteral("无(*)"), QStringLiteral("升序(ASC)"), QStringLiteral("降序(DESC)")},
                           QStringLiteral("排序方式"), this);
    m_searchText = new QLineEdit(this);
    m_searchText->setObjectName(QStringLiteral("编辑框_查找"));
    m_searchText->setAccessibleName(QStringLiteral("查询内容"));
    auto* searchButton = Button(QStringLiteral("按钮_查询"), QStringLiteral("查 询"), this);
    auto* clearButton = Button(QStringLiteral("按钮_清空条件"), QStringLiteral("清空条件"), this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_quickText, 1);
    for (QWidget* w : std::initializer_list<QWidget*> {m_fieldChoice, m_conditionChoice, m_orderChoice})
        row->addWidget(w);
    row->addWidget(m_searchText, 1);
    row->addWidget(searchButton);
    row->addWidget(clearButton);

    connect(searchButton, &QPushButton::clicked, this, &SearchBar::searchRequested);
    connect(m_searchText, &QLineEdit::returnPressed, this, &SearchBar::searchRequested);
    connect(clearButton, &QPushButton::clicked, this, &SearchBar::clearRequested);
    // textEdited comes only from the user's typing, not from clear() or setText(), so code that
    // empties the box starts no search this way.
    connect(m_quickText, &QLineEdit::textEdited, m_typingPause, qOverload<>(&QTimer::start));
    // The clear button empties the box without an edit signal; the list then shows everything.
    connect(m_quickText, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            m_typingPause->start();
    });
    connect(m_typingPause, &QTimer::timeout, this, [this] { emit quickSearchRequested(m_quickText->text()); });
    connect(m_quickText, &QLineEdit::returnPressed, this, [this] {
        // Stopping the timer keeps a pending pause from searching a second time for the same text.
        m_typingPause->stop();
        emit quickSearchRequested(m_quickText->text());
    });
}

QString SearchBar::Field() const
{
    return m_fieldChoice->currentText();
}

QString SearchBar::Comparison() const
{
    return ChoiceOperator(m_conditionChoice->currentText());
}

QString SearchBar::Order() const
{
    return ChoiceOperator(m_orderChoice->currentText());
}

QString SearchBar::QuickText() const
{
    return m_quickText->text();
}

void SearchBar::FocusQuickSearch()
{
    m_quickText->setFocus(Qt::ShortcutFocusReason);
    m_quickText->selectAll();
}

void SearchBar::ClearQuickText()
{
    m_quickText->clear();
    // clear() emits textChanged with empty text, and the lambda above then starts the timer;
    // stopping it afterwards is what keeps this from searching.
    m_typingPause->stop();
}

QString SearchBar::Text() const
{
    return m_searchText->text();
}

void SearchBar::OfferFields(const QStringList& fields)
{
    // Read before clear(), which resets the current text.
    const QString chosen = m_fieldChoice->currentText();
    m_fieldChoice->clear();
    m_fieldChoice->addItems(fields);
    // A field missing from the new list gives index -1, and max turns that into 0, the first
    // field.
    m_fieldChoice->setCurrentIndex(std::max(0, static_cast<int>(fields.indexOf(chosen))));
}

void SearchBar::ShowComparisons()
{
    m_conditionChoice->showPopup();
}

void SearchBar::Clear()
{
    // Index 0 of the condition and order lists is the "*" item, meaning none.
    m_fieldChoice->setCurrentIndex(0);
    m_conditionChoice->setCurrentIndex(0);
    m_orderChoice->setCurrentIndex(0);
    m_searchText->clear();
    m_quickText->clear();
    // Stopped after clearing, for the same reason as in ClearQuickText.
    m_typingPause->stop();
}
