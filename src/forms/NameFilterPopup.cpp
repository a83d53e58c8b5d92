/*
 * Shows a filtered list of a combo box's items under that combo box and sets the combo box to the
 * item picked. A key press on the combo box opens the popup, and the key's text becomes the first
 * search character. Each change to the typed text rebuilds the list through PinyinPattern, and
 * every row keeps the combo box index it came from. Because the typed box keeps focus, the event
 * filter passes movement keys on to the list.
 */
#include "NameFilterPopup.h"

#include "PinyinPattern.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The choice's index behind a listed name; a row without one says that nothing matched.
constexpr int kIndexRole = Qt::UserRole;
constexpr int kVisibleRows = 10;

// A key that starts a search: text a person types, not a command or a move.
bool StartsSearch(const QKeyEvent& key)
{
    // Shift is not excluded here, so capital letters still start a search.
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key.text();
    // Arrow keys have empty text, and a space is excluded, so the combo box keeps its own handling
    // of those keys.
    return !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace();
}

} // namespace

NameFilterPopup::NameFilterPopup(QComboBox* choice)
    : QFrame(choice, Qt::Popup)
    , m_choice(choice)
    , m_typed(new QLineEdit)
    , m_list(new QListWidget)
{
    setFrameShape(QFrame::StyledPanel);
    m_typed->setPlaceholderText(QStringLiteral("拼音首字母、拼音或汉字"));
    // The typed box keeps the focus, so typing goes on while the list is clicked or moved in.
    m_list->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_typed);
    layout->addWidget(m_list);

    connect(m_typed, &QLineEdit::textChanged, this, &NameFilterPopup::Filter);
    connect(m_list, &QListWidget::itemClicked, this, &NameFilterPopup::Choose);
    m_typed->installEventFilter(this);
    m_choice->installEventFilter(this);
    m_choice->setToolTip(QStringLiteral("可直接输入拼音首字母、拼音或汉字查找，例如 zzx"));
}

void NameFilterPopup::Open(const QString& typed)
{
    m_typed->setText(typed);
    // Rebuilds the list here as well, so it reflects the combo box's items as they are now.
    Filter();
    // As high as every name needs, up to ten: the list keeps its size while typing narrows it.
    const int rowHeight = std::max(m_list->sizeHintForRow(0), m_list->fontMetrics().height());
    // With 3 names the list is 3 rows high, with none it is 1 row (room for the no-match row), and
    // with 40 it is capped at 10 rows.
    m_list->setFixedHeight(rowHeight * std::min(std::max(m_choice->count(), 1), kVisibleRows)
                           + 2 * m_list->frameWidth());
    resize(std::max(m_choice->width(), 160), sizeHint().height());
    move(m_choice->mapToGlobal(QPoint(0, m_choice->height())));
    show();
    m_typed->setFocus(Qt::PopupFocusReason);
}

bool NameFilterPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_choice) {
        if (!m_choice->isEnabled() || m_choice->count() == 0 || !StartsSearch(*key))
            return false;
        // The key is consumed, so the combo box does not also jump to an item that starts with
        // that letter.
        Open(key->text());
        return true;
    }
    if (watched != m_typed)
        return false;
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // The list moves its current row while the focus stays in the typed box.
        QCoreApplication::sendEvent(m_list, event);
        return true;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        Choose(m_list->currentItem());
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    default:
        // Any other key types into the box, and its textChanged signal filters the list again.
        return false;
    }
}

void NameFilterPopup::Filter()
{
    const PinyinPattern pattern(m_typed->text());
    m_list->clear();
    for (int index = 0; index < m_choice->count(); ++index) {
        const QString name = m_choice->itemText(index);
        if (!pattern.Matches(name))
            continue;
        auto* item = new QListWidgetItem(name, m_list);
        item->setData(kIndexRole, index);
    }
    if (m_list->count() == 0) {
        auto* none = new QListWidgetItem(QStringLiteral("没有相符的姓名"), m_list);
        // The no-match row cannot be selected, and it has no index, so Choose ignores it.
        none->setFlags(Qt::NoItemFlags);
        return;
    }
    m_list->setCurrentRow(0);
}

void NameFilterPopup::Choose(const QListWidgetItem* item)
{
    if (!item || !item->data(kIndexRole).isValid())
        return;
    const int index = item->data(kIndexRole).toInt();
    close();
    m_choice->setCurrentIndex(index);
    m_choice->setFocus(Qt::PopupFocusReason);
    // A programmatic setCurrentIndex does not emit activated, so listeners rely on this signal,
    // which fires after the combo box shows the name.
    emit chosen(index);
}
