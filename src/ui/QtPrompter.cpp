/*
 * Implements the Prompter with Qt dialogs made on the stack, each run with exec and read once it
 * closes. Message boxes share PrepareBox for title, plain text and icon, and file dialogs share
 * PrepareFileDialog for filters and Chinese labels, with ChosenFile turning their outcome into an
 * optional path. A progress window is a QProgressDialog held by DialogProgress, so it lives
 * exactly as long as the returned monitor. RevealFile sends an asynchronous D-Bus call and opens
 * the containing folder when there is no bus or the call fails.
 */
#include "QtPrompter.h"

#include "FileFilters.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>

#include <limits>

namespace {

// Shared by every OK and Cancel button below, the progress window's cancel button included.
const QString OkText = QStringLiteral("确定");
const QString CancelText = QStringLiteral("取消");

// Long enough for a file manager that D-Bus has to start first, short enough that a hung one does
// not leave the person waiting for the folder to appear.
constexpr int ShowItemsTimeoutMs = 3000;

// MessageIcon::None, and any value cast into the enum that has no case here, fall through to
// NoIcon.
QMessageBox::Icon BoxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Used by the message boxes and the progress window; AskText sets its title directly, so an empty
// title stays empty there.
QString BoxTitle(const QString& title)
{
    return title.isEmpty() ? QStringLiteral("信息：") : title;
}

// Text from the program's own strings and from stored data alike: never interpreted as HTML.
void PrepareBox(QMessageBox& box, const QString& title, const QString& text, MessageIcon icon)
{
    box.setWindowTitle(BoxTitle(title));
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    box.setIcon(BoxIcon(icon));
}

// A task shorter than this never shows its progress window.
constexpr int ProgressDelayMs = 500;

// QProgressDialog counts in int; a count beyond that is scaled down.
class DialogProgress : public ProgressMonitor
{
public:
    // A range of 0 to 0 shows a busy bar until the first Advance sets a maximum. With auto close
    // and auto reset off, reaching the total neither hides the window nor clears its bar, so it
    // goes only with the monitor. setValue(0) starts the dialog's clock, so the window appears
    // after ProgressDelayMs even if no further call comes.
    DialogProgress(QWidget* parent, const QString& title, const QString& label)
        : m_dialog(label, CancelText, 0, 0, parent)
        , m_label(label)
    {
        m_dialog.setWindowTitle(BoxTitle(title));
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(ProgressDelayMs);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setValue(0);
    }

    // The count goes on a line under the current label: label "读取" with 3 of 40 shows "读取\n3 /
    // 40".
    bool Advance(qint64 done, qint64 total) override { return Show(m_label + Counted(done, total), done, total); }

    bool AdvanceBar(qint64 done, qint64 total) override { return Show(m_label, done, total); }

    // Only stored: the dialog shows the new text on the next Advance or AdvanceBar.
    void SetLabel(const QString& label) override { m_label = label; }

private:
    static QString Counted(qint64 done, qint64 total) { return QStringLiteral("\n%1 / %2").arg(done).arg(total); }

    bool Show(const QString& label, qint64 done, qint64 total)
    {
        // Example: a total of 3,000,000,000 is past int's 2,147,483,647, so both values are
        // divided by 65536; the maximum becomes 45776 and a done of 1,500,000,000 becomes 22888,
        // keeping the bar half full.
        const int shift = total > std::numeric_limits<int>::max() ? 16 : 0;
        m_dialog.setMaximum(static_cast<int>(total >> shift));
        // The label is set only when its text differs from what the dialog already shows.
        if (m_dialog.labelText() != label)
            m_dialog.setLabelText(label);
        // Modal, setValue also lets the dialog take the person's click on 取消.
        m_dialog.setValue(static_cast<int>(done >> shift));
        // Stays false once 取消 has been clicked, since nothing here resets the dialog.
        return !m_dialog.wasCanceled();
    }

    // Held by value: destroying the monitor destroys the window.
    QProgressDialog m_dialog;
    // The label without the count; Advance appends the count to it on each call.
    QString m_label;
};

// The accept button's text follows the accept mode, so callers set that mode before calling this.
// An empty filter list leaves Qt's own filter and only sets the labels.
void PrepareFileDialog(QFileDialog& dialog, const QStringList& filters)
{
    const QStringList qtFilters = FileFilters::ToQtFilters(filters);
    // The name already shows its patterns ("Excel文件（*.xls）"); the ones Qt matches by stay unseen.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (!qtFilters.isEmpty()) {
        dialog.setNameFilters(qtFilters);
        dialog.selectNameFilter(qtFilters.first());
    }
    dialog.setLabelText(QFileDialog::Accept,
                        dialog.acceptMode() == QFileDialog::AcceptSave ? QStringLiteral("保存")
                                                                       : QStringLiteral("打开"));
    dialog.setLabelText(QFileDialog::Reject, CancelText);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("查找范围："));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("文件名："));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型："));
}

// Cancelling, or accepting with no file or an empty name, answers nothing; only the first selected
// file is returned.
std::optional<QString> ChosenFile(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return files.first();
}

void OpenContainingFolder(const QString& absolutePath)
{
    // The folder, not the file: "/home/a/b.pdf" opens "/home/a" with nothing selected.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(absolutePath).absolutePath()));
}

} // namespace

// Only the name is kept; RevealFile looks the connection up again on each call.
QtPrompter::QtPrompter(const QString& busConnection)
    : m_busConnection(busConnection)
{
}

void QtPrompter::ShowMessage(QWidget* parent, const QString& title, const QString& text, MessageIcon icon)
{
    QMessageBox box(parent);
    PrepareBox(box, title, text, icon);
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(OkText);
    box.exec();
}

bool QtPrompter::AskOkCancel(QWidget* parent, const QString& title, const QString& text, MessageIcon icon)
{
    QMessageBox box(parent);
    PrepareBox(box, title, text, icon);
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.button(QMessageBox::Ok)->setText(OkText);
    box.button(QMessageBox::Cancel)->setText(CancelText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    // Escape or closing the window counts as Cancel, the escape button, so anything but OK answers
    // false.
    return box.clickedButton() == box.button(QMessageBox::Ok);
}

std::optional<int> QtPrompter::AskChoice(QWidget* parent, const QString& title, const QString& text,
                                         const QStringList& choices)
{
    QMessageBox box(parent);
    PrepareBox(box, title, text, MessageIcon::Question);
    QList<QAbstractButton*> buttons;
    for (const QString& choice : choices)
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    QAbstractButton* cancel = box.addButton(CancelText, QMessageBox::RejectRole);
    box.setEscapeButton(cancel);
    if (!buttons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box.exec();
    // 取消 is not in the list, so it and closing the window give -1 and answer nothing; with choices
    // {"A", "B"}, clicking B answers 1.
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    if (chosen < 0)
        return std::nullopt;
    return static_cast<int>(chosen);
}

SaveAnswer QtPrompter::AskSaveChanges(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(parent);
    PrepareBox(box, title, text, MessageIcon::Question);
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.button(QMessageBox::Save)->setText(QStringLiteral("保存"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("不保存"));
    box.button(QMessageBox::Cancel)->setText(CancelText);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == box.button(QMessageBox::Save))
        return SaveAnswer::Save;
    if (box.clickedButton() == box.button(QMessageBox::Discard))
        return SaveAnswer::Discard;
    // Also reached by Escape or closing the window, through the escape button.
    return SaveAnswer::Cancel;
}

std::optional<QString> QtPrompter::AskText(QWidget* parent, const QString& title, const QString& prompt,
                                           const QString& initialText)
{
    QInputDialog dialog(parent);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initialText);
    dialog.setOkButtonText(OkText);
    dialog.setCancelButtonText(CancelText);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Accepting an empty box answers an empty string, not nothing.
    return dialog.textValue();
}

std::optional<QString> QtPrompter::AskOpenFile(QWidget* parent, const QString& title, const QString& directory,
                                               const QStringList& filters)
{
    QFileDialog dialog(parent, title, directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only a file that exists can be accepted.
    dialog.setFileMode(QFileDialog::ExistingFile);
    PrepareFileDialog(dialog, filters);
    return ChosenFile(dialog);
}

std::optional<QString> QtPrompter::AskSaveFile(QWidget* parent, const QString& title, const QString& directory,
                                               const QStringList& filters)
{
    QFileDialog dialog(parent, title, directory);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    PrepareFileDialog(dialog, filters);
    // The dialog adds the extension itself, so that its question about replacing an existing file
    // is asked about the name that will really be written.
    dialog.setDefaultSuffix(FileFilters::DefaultSuffix(dialog.selectedNameFilter()));
    // Switching the file type changes the extension the dialog adds; the connection ends when the
    // dialog is destroyed.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { dialog.setDefaultSuffix(FileFilters::DefaultSuffix(filter)); });
    const std::optional<QString> chosen = ChosenFile(dialog);
    if (!chosen)
        return std::nullopt;
    // A native dialog may not have honoured the default suffix.
    return FileFilters::WithDefaultSuffix(*chosen, dialog.selectedNameFilter());
}

std::optional<QString> QtPrompter::AskDirectory(QWidget* parent, const QString& title, const QString& directory)
{
    QFileDialog dialog(parent, title, directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // With no filters this only sets the labels, and the two lines after it must follow it to
    // replace its 打开 and 文件名 texts.
    PrepareFileDialog(dialog, {});
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("选择"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("文件夹："));
    return ChosenFile(dialog);
}

std::unique_ptr<ProgressMonitor> QtPrompter::BeginProgress(QWidget* parent, const QString& title, const QString& label)
{
    // The caller owns the monitor; the window goes when it is destroyed.
    return std::make_unique<DialogProgress>(parent, title, label);
}

void QtPrompter::RevealFile(QWidget* /*parent*/, const QString& path)
{
    // A relative path is resolved against the current directory before it becomes a URI.
    const QString absolutePath = QFileInfo(path).absoluteFilePath();
    const QDBusConnection bus
        = m_busConnection.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(m_busConnection);
    // No session bus, or a named connection that is not connected, skips D-Bus and opens the
    // folder straight away.
    if (!bus.isConnected()) {
        OpenContainingFolder(absolutePath);
        return;
    }

    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // A URI as file managers parse it: percent-encoded, whatever the path's script.
    call << QStringList {QUrl::fromLocalFile(absolutePath).toString(QUrl::FullyEncoded)} << QString();
    // Not waited for: the window that asked stays responsive whatever the file manager does.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, ShowItemsTimeoutMs), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [absolutePath](QDBusPendingCallWatcher* w) {
        // A call that times out after ShowItemsTimeoutMs, or finds no file manager answering, ends
        // here and falls back to the containing folder.
        if (w->isError())
            OpenContainingFolder(absolutePath);
        w->deleteLater();
    });
}
