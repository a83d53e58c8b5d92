/*
 * Builds the record toolbar from the table of record actions. Actions marked for the toolbar
 * become buttons, and every other captioned action becomes a free action kept in m_unlisted. Each
 * action carries its id in its data, and a trigger emits commandTriggered with that id. The
 * shortcuts work only after ListenForShortcutsIn adds the actions to a scope widget. ShortcutList
 * is static and builds the help text from the same table, plus the keys the grid handles itself.
 * The font slider sits after the bar and offers steps 1 to 5.
 */
#include "RecordToolbar.h"

#include "RecordActions.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QSlider>
#include <QToolBar>

RecordToolbar::RecordToolbar(QWidget* parent)
    : QWidget(parent)
{
    m_bar = new QToolBar(this);
    m_bar->setObjectName(QStringLiteral("工具条_导航1"));
    m_bar->setAccessibleName(QStringLiteral("记录工具条"));
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const RecordAction& command : RecordActions()) {
        // An action without a caption gets neither a button nor a shortcut.
        if (command.caption.isEmpty())
            continue;
        QAction* item = nullptr;
        if (command.onToolbar) {
            // A separator goes before every button but the first, so the bar never starts with
            // one.
            if (!m_bar->actions().isEmpty())
                m_bar->addSeparator();
            item = m_bar->addAction(command.caption);
        } else {
            // Only a shortcut: it acts once added to the pane.
            item = new QAction(command.caption, this);
            m_unlisted << item;
        }
        // The id is stored as an int; the trigger connection below casts it back to
        // RecordActionId.
        item->setData(static_cast<int>(command.id));
        if (!command.icon.isEmpty())
            item->setIcon(QIcon::fromTheme(command.icon));
        if (!command.shortcut.isEmpty()) {
            const QKeySequence keys(command.shortcut, QKeySequence::PortableText);
            item->setShortcut(keys);
            // With this context a shortcut fires only while the focus is inside a widget the
            // action was added to; that is why ListenForShortcutsIn exists.
            item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // The caption loses its spaces and the keys are shown in the platform's notation; a
            // caption "新 增" with Ctrl+N gives "新增（Ctrl+N）".
            item->setToolTip(QStringLiteral("%1（%2）")
                                 .arg(QString(command.caption).remove(u' '), keys.toString(QKeySequence::NativeText)));
        }
    }
    // Separators are skipped because they carry no id to emit.
    for (QAction* item : m_bar->actions() + m_unlisted) {
        if (!item->isSeparator())
            connect(item, &QAction::triggered, this,
                    [this, item] { emit commandTriggered(static_cast<RecordActionId>(item->data().toInt())); });
    }

    m_fontSlider = new QSlider(Qt::Horizontal, this);
    m_fontSlider->setObjectName(QStringLiteral("滑块条1"));
    m_fontSlider->setAccessibleName(QStringLiteral("字号"));
    m_fontSlider->setRange(1, 5);
    // Starts at step 2, and a page step of 1 moves one step per click.
    m_fontSlider->setValue(2);
    m_fontSlider->setPageStep(1);
    m_fontSlider->setFixedWidth(80);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_bar, 1);
    row->addWidget(m_fontSlider);
}

void RecordToolbar::ListenForShortcutsIn(QWidget* scope)
{
    // An action's shortcut context is checked against every widget it was added to.
    for (QAction* item : m_bar->actions() + m_unlisted) {
        if (!item->shortcut().isEmpty())
            scope->addAction(item);
    }
}

QString RecordToolbar::ShortcutList()
{
    QStringList lines;
    const auto line = [&lines](const QString& keys, const QString& what) {
        // Each line is the keys in native notation, a tab, then what they do.
        lines << QKeySequence(keys, QKeySequence::PortableText).toString(QKeySequence::NativeText) + u'\t' + what;
    };
    for (const RecordAction& action : RecordActions()) {
        if (!action.shortcut.isEmpty())
            line(action.shortcut, QString(action.caption).remove(u' '));
    }
    // These keys are handled by the grid and its cell editor rather than by actions, so they are
    // listed by hand after the table's shortcuts.
    line(QStringLiteral("PgUp"), QStringLiteral("上一页"));
    line(QStringLiteral("PgDown"), QStringLiteral("下一页"));
    line(QStringLiteral("Ctrl+Home"), QStringLiteral("首页"));
    line(QStringLiteral("Ctrl+End"), QStringLiteral("尾页"));
    line(QStringLiteral("Return"), QStringLiteral("保存单元格的修改"));
    line(QStringLiteral("Esc"), QStringLiteral("放弃单元格的修改"));
    line(QStringLiteral("Ctrl+C"), QStringLiteral("复制所选的行（带标题行，可粘贴到 Excel 或 WPS）"));
    line(QStringLiteral("Ctrl+V"), QStringLiteral("粘贴从 Excel 或 WPS 复制的行（与导入一样检查，需要导入权限）"));
    return lines.join(u'\n');
}
