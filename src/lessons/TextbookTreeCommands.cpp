#include "TextbookTreeCommands.h"

#include "BooksDatabase.h"
#include "FileServices.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "TextbookDirectories.h"
#include "TextbookNames.h"
#include "TextbookTree.h"

#include <QTreeWidget>
#include <QWidget>

namespace {

const QString kSystemTip = QStringLiteral("系统提示");
const QString kPlaceholderTitle = QStringLiteral("教材目录");

const QString kItemNameRule = QStringLiteral("项目名称要用作目录名：不能是“.”或“..”，也不能含有 \\ / : * ? \" < > | "
                                             "这些字符，请更改名称！");
const QString kSystemNameRule
    = QStringLiteral("教材体系的名称要用作目录名和表名：不能为空，不能是“.”或“..”，不能以“sqlite_”开头，"
                     "也不能含有 \\ / : * ? \" < > | . ! ` [ ] 这些字符，请更改名称！");

} // namespace

TextbookTreeCommands::TextbookTreeCommands(QWidget& window, Prompter& prompter, BooksDatabase& books,
                                           TextbookTree& tree, WindowHooks hooks)
    : m_window(window)
    , m_prompter(prompter)
    , m_books(books)
    , m_tree(tree)
    , m_hooks(std::move(hooks))
{
}

bool TextbookTreeCommands::SaveTree()
{
    QString error;
    if (m_tree.Save(error))
        return true;
    ReportFailure(m_prompter, &m_window, QStringLiteral("目录没有保存"), error);
    return false;
}

void TextbookTreeCommands::Warn(const QString& text)
{
    m_prompter.ShowMessage(&m_window, kSystemTip, text, MessageIcon::Warning);
}

bool TextbookTreeCommands::RefuseTitleItem(const QTreeWidgetItem* item, const QString& what)
{
    if (item != m_tree.Title())
        return false;
    // The tree is saved under the title item's text: changing it would write into another table.
    Warn(QStringLiteral("标题项目是教材体系本身，不能%1，请选中其中的章节！").arg(what));
    return true;
}

void TextbookTreeCommands::NewSystem()
{
    if (!m_hooks.confirmLeavingChapter())
        return;
    const auto name = m_prompter.AskText(
        &m_window, QStringLiteral("新建教材体系"),
        QStringLiteral("比如你是数学老师，但是又兼带某校本课程，那么你就可以建两套教材体系，一个是数学，"
                       "另一个是某校本课程！"),
        QStringLiteral("初三数学"));
    if (!name)
        return;
    if (!TextbookNames::IsUsableSystemName(*name)) {
        Warn(kSystemNameRule);
        return;
    }
    if (TextbookNames::IsReservedSystemName(*name) || m_books.HasSystem(*name)) {
        Warn(QStringLiteral("数据重复，请更改名称"));
        return;
    }
    // The directory first: a system whose files would have nowhere to go is not made at all.
    const QString systemDirectory = m_tree.TextbookRoot() + u'/' + *name;
    const bool directoryExisted = FileServices::IsDirectory(systemDirectory);
    QString error;
    if (!TextbookDirectories::MakeInside(m_tree.TextbookRoot(), systemDirectory, &error)
        || !m_books.CreateSystem(*name, &error)) {
        // Silent: the directory made just now is empty, and a leftover empty one names nothing.
        if (!directoryExisted)
            TextbookDirectories::RemoveInside(m_tree.TextbookRoot(), systemDirectory);
        ReportFailure(m_prompter, &m_window, QStringLiteral("教材体系“%1”没有建立").arg(*name), error);
        return;
    }
    m_tree.Widget().clear();
    m_tree.Add(nullptr, *name, 0);
    m_hooks.systemAdded();
    m_tree.SetSystemDirectory(systemDirectory);
}

void TextbookTreeCommands::AddItem(QTreeWidgetItem* selected, bool asChild)
{
    if (!selected || (asChild && selected == m_tree.Title()))
        return;
    QTreeWidgetItem* parent = asChild ? selected : selected->parent();
    const int image = parent ? 2 : 1;
    const auto name = m_prompter.AskText(&m_window, QStringLiteral("添加项目"),
                                         QStringLiteral("当前选中项目名称：") + selected->text(0), QString());
    if (!name)
        return;
    if (name->isEmpty()) {
        Warn(QStringLiteral("啥都不填，嘛意思？"));
        return;
    }
    if (!TextbookNames::IsUsableItemName(*name)) {
        Warn(kItemNameRule);
        return;
    }
    if (m_tree.IsTaken(*name)) {
        Warn(QStringLiteral("数据重复，请修改名称！"));
        return;
    }
    QTreeWidgetItem* added = m_tree.Add(parent, *name, image);
    // The item's directory first: an item whose files would have nowhere to go is taken back.
    const QString directory = m_tree.ItemPath(added);
    const bool directoryExisted = FileServices::IsDirectory(directory);
    QString error;
    if (!TextbookDirectories::MakeInside(m_tree.TextbookRoot(), directory, &error)) {
        delete added;
        ReportFailure(m_prompter, &m_window, QStringLiteral("项目“%1”没有添加").arg(*name), error);
        return;
    }
    if (asChild)
        selected->setExpanded(true);
    // The tree that was not saved said why; silent: the directory made just now is empty.
    if (!SaveTree() && !directoryExisted)
        TextbookDirectories::RemoveInside(m_tree.TextbookRoot(), directory);
}

void TextbookTreeCommands::DeleteItem(QTreeWidgetItem* selected)
{
    if (!selected || RefuseTitleItem(selected, QStringLiteral("删除")))
        return;
    if (!m_prompter.AskOkCancel(&m_window, kSystemTip,
                                QStringLiteral("确定删除该项目后，该目录下的所有文件和目录都将被删除！！！"),
                                MessageIcon::Question))
        return;
    // Asked before the item goes: afterwards there is no item to go back to.
    if (!m_hooks.confirmLeavingChapter())
        return;
    const QString directory = m_tree.ChapterPath(selected);
    delete selected;
    // The files go only once the tree no longer names them.
    QString error;
    if (SaveTree() && TextbookDirectories::IsInside(m_tree.TextbookRoot(), directory)
        && !TextbookDirectories::RemoveInside(m_tree.TextbookRoot(), directory, &error))
        ReportFailure(m_prompter, &m_window, QStringLiteral("项目已删除，但它的文件"), error);
}

void TextbookTreeCommands::RenameItem(QTreeWidgetItem* selected)
{
    if (!selected || RefuseTitleItem(selected, QStringLiteral("修改名称")))
        return;
    // The new name shows its own notes.
    if (!m_hooks.confirmLeavingChapter())
        return;
    const auto name
        = m_prompter.AskText(&m_window, QStringLiteral("修改名称"), QStringLiteral("请输入修改后的名称"), QString());
    if (!name || *name == selected->text(0))
        return;
    if (!TextbookNames::IsUsableItemName(*name)) {
        Warn(kItemNameRule);
        return;
    }
    // Two items of one name would share one directory.
    if (m_tree.IsTaken(*name, selected)) {
        Warn(QStringLiteral("数据重复，请修改名称！"));
        return;
    }
    const QString oldName = selected->text(0);
    const QString oldDirectory = m_tree.ChapterPath(selected);
    selected->setText(0, *name);
    const QString newDirectory = m_tree.ChapterPath(selected);
    // The directory moves first: a tree naming a directory that is not there would hide the files.
    const bool hasDirectory = FileServices::IsDirectory(oldDirectory);
    QString error;
    if (hasDirectory && !TextbookDirectories::MoveInside(m_tree.TextbookRoot(), oldDirectory, newDirectory, &error)) {
        selected->setText(0, oldName);
        ReportFailure(m_prompter, &m_window, QStringLiteral("名称没有修改"), error);
        return;
    }
    if (!SaveTree()) {
        // The tree keeps the old name in its file, so its files go back to the old directory.
        selected->setText(0, oldName);
        if (hasDirectory && !TextbookDirectories::MoveInside(m_tree.TextbookRoot(), newDirectory, oldDirectory, &error))
            ReportFailure(m_prompter, &m_window, QStringLiteral("文件没有移回原目录"), error);
        return;
    }
    // Show what the new name has: its notes (those of the old name stay with the old name) and
    // the moved directory's files.
    m_hooks.showItem(selected);
}

void TextbookTreeCommands::ClearTree()
{
    if (!m_hooks.confirmLeavingChapter())
        return;
    if (!m_prompter.AskOkCancel(
            &m_window, kSystemTip,
            QStringLiteral("清空将删除当前教材体系的目录，连同导入到各章节中的全部课程资源文件！！！"
                           "确定清空吗？"),
            MessageIcon::Warning))
        return;
    m_tree.Widget().clear();
    m_tree.Add(nullptr, kPlaceholderTitle, 0);
    m_tree.Widget().setFocus();
    // Silent: nothing in the program reads 树型框同步; a row left in it changes nothing shown.
    (void)m_books.ClearSyncTable();
    m_hooks.blankFileList();
    // A system that never had a directory (none chosen yet) has nothing to remove.
    if (QString error; TextbookDirectories::IsInside(m_tree.TextbookRoot(), m_tree.SystemDirectory())
        && !TextbookDirectories::RemoveInside(m_tree.TextbookRoot(), m_tree.SystemDirectory(), &error))
        ReportFailure(m_prompter, &m_window, QStringLiteral("目录已清空，但它的文件"), error);
}
