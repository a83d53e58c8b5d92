#pragma once

#include <QFrame>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

// Finds a name in a long choice of names by typing, as the quick search finds one: a letter or
// character typed on the choice opens this list under it, filtered by what was typed so far
// through PinyinPattern (initials "zzx", full pinyin with or without tones, part of the name in
// Chinese). Up and Down move in the list, Enter or a click chooses, Esc leaves the choice as it
// was. Nothing typed lists every name.
class NameFilterPopup : public QFrame
{
    Q_OBJECT

public:
    explicit NameFilterPopup(QComboBox* choice);

    // Opens under the choice with the text typed so far.
    void Open(const QString& typed);
    QLineEdit* TypedBox() const { return m_typed; }
    QListWidget* List() const { return m_list; }

signals:
    // The person chose the item at index, which the choice now shows.
    void chosen(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Filter();
    // The item's name becomes the choice; the row saying that nothing matched chooses nothing.
    void Choose(const QListWidgetItem* item);

    QComboBox* m_choice;
    QLineEdit* m_typed;
    QListWidget* m_list;
};
