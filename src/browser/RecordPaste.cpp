/*
 * Pastes clipboard rows into the record kind the browser shows. Paste stops quietly when no kind
 * is shown, or when the permission check for 导入 answers anything but 允许. It then parses the text
 * against the kind, warns and stops if no row is filled, and asks once with the row count. Only
 * after that are the rows handed to the record store. The store's outcome picks the closing
 * message, and on success the kind is shown again.
 */
#include "RecordPaste.h"

#include "PermissionCheck.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "RecordBrowser.h"
#include "RecordExchange.h"
#include "RecordKinds.h"
#include "RecordStore.h"
#include "ReportFailure.h"

namespace {

const QString kHintTitle = QStringLiteral("系统提示");
const QString kPermission = QStringLiteral("导入");

} // namespace

RecordPaste::RecordPaste(RecordBrowser& browser, ProgramState& state, Prompter& prompter)
    : QObject(&browser)
    , m_browser(browser)
    , m_state(state)
    , m_prompter(prompter)
{
}

void RecordPaste::Paste(const QString& text)
{
    const RecordKind* kind = m_browser.CurrentKind();
    if (!kind)
        return;
    m_state.user.currentAction = kPermission;
    // Any answer other than 允许 ends the paste here, with no message from this method.
    if (CheckPermission(kind->name, kPermission, m_state.user, m_prompter, &m_browser) != u"允许")
        return;
    const RecordExchange::SheetRows rows = RecordExchange::PastedRows(*kind, text);
    const qint64 count = rows.FilledRows();
    // An empty clipboard, or one without filled rows, is stopped before the question, so such text
    // never reaches the store.
    if (count == 0) {
        m_prompter.ShowMessage(&m_browser, kHintTitle,
                               QStringLiteral("剪贴板里没有可粘贴的记录：请先在 Excel 或 WPS 中选中整行并复制。"),
                               MessageIcon::Warning);
        return;
    }
    if (!m_prompter.AskOkCancel(&m_browser, kHintTitle,
                                QStringLiteral("粘贴 %1 条记录到%2？").arg(QString::number(count), kind->name),
                                MessageIcon::Question))
        return;
    // The store calls this only when it finds rows identical to existing ones, passing their
    // count; the user's OK comes back as true.
    const RecordExchange::Result result = m_state.Records().Paste(kind->name, rows, [&](qint64 identical) {
        return m_prompter.AskOkCancel(&m_browser, kHintTitle,
                                      QStringLiteral("%1 条记录与已有记录完全相同，仍然粘贴吗？").arg(identical),
                                      MessageIcon::Question);
    });
    switch (result.outcome) {
    case RecordExchange::Result::Done:
        // The kind is reloaded before the message, so the grid already holds the pasted rows when
        // the user reads it.
        m_browser.ShowKind(kind->name);
        m_prompter.ShowMessage(&m_browser, {},
                               QStringLiteral("已粘贴 %1 条记录到%2。").arg(QString::number(result.rows), kind->name),
                               MessageIcon::Information);
        break;
    case RecordExchange::Result::Cancelled:
        m_prompter.ShowMessage(&m_browser, {}, QStringLiteral("粘贴已取消，没有添加任何记录。"),
                               MessageIcon::Information);
        break;
    case RecordExchange::Result::Failed:
        ReportFailure(m_prompter, &m_browser, QStringLiteral("粘贴没有完成，没有添加任何记录。"), result.cause);
        break;
    }
}
