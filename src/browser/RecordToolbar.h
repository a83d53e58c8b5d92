#pragma once

#include <QList>
#include <QWidget>

class QAction;
class QSlider;
class QToolBar;
enum class RecordActionId;

// The record toolbar: one entry per command of the table of record actions that has a caption,
// its shortcut named in its tooltip, and the font-size slider at the end.
class RecordToolbar : public QWidget
{
    Q_OBJECT

public:
    explicit RecordToolbar(QWidget* parent = nullptr);

    QToolBar* Bar() const { return m_bar; }
    QSlider* FontSlider() const { return m_fontSlider; }
    // Makes the commands' shortcuts work wherever the focus is inside scope (the whole pane).
    void ListenForShortcutsIn(QWidget* scope);
    // Every key of the pane, one per line ("Ctrl+N    新增"): the record actions' shortcuts from
    // their table, then the page, cell-editing and copy keys.
    static QString ShortcutList();

signals:
    void commandTriggered(RecordActionId id);

private:
    QToolBar* m_bar;
    QSlider* m_fontSlider;
    QList<QAction*> m_unlisted; // commands with a shortcut and no place on the bar
};
