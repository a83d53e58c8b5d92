/*
 * Carries out the record toolbar's commands on the kind the browser currently shows. Run sets the
 * user's current action to the command's permission, asks the permission check, and then sends the
 * command to a handler. Each handler takes the kind from the browser, works through the semester's
 * RecordStore, and asks the browser to show the kind again. Import and export run the store's
 * exchange in a BackgroundTask and report whether it finished, was cancelled or failed. Printing
 * and exporting follow the browser's ShownQuery, and m_entryForm keeps a second entry form from
 * opening while one is up.
 */
#include "RecordCommands.h"

#include "BackgroundTask.h"
#include "ModalRunner.h"
#include "PermissionCheck.h"
#include "PrintPreviewWindow.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "RecordActions.h"
#include "RecordBrowser.h"
#include "RecordExchange.h"
#include "RecordForm.h"
#include "RecordKinds.h"
#include "RecordPrints.h"
#include "RecordStore.h"
#include "ReportFailure.h"
#include "StoreRowSource.h"
#include "StudentForm.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTableWidget>

namespace {

// Title of every hint and question box these commands raise.
const QString kHintTitle = QStringLiteral("系统提示");

// The workbook formats offered by the exchange dialogs; the first is the one chosen at first.
QStringList WorkbookFilters()
{
    // The .xls filter comes first, so it is the format offered at first.
    return {QStringLiteral("Excel文件（*.xls）"), QStringLiteral("Excel文件（*.xlsx）")};
}

} // namespace

// Parented to the browser, so the commands are destroyed with it.
RecordCommands::RecordCommands(RecordBrowser& browser, ProgramState& state, Prompter& prompter, ModalRunner& runner)
    : QObject(&browser)
    , m_browser(browser)
    , m_state(state)
    , m_prompter(prompter)
    , m_runner(runner)
{
}

void RecordCommands::Run(RecordActionId id)
{
    const RecordAction& command = FindRecordAction(id);
    // A command with an empty permission skips the check and leaves the current action as it was.
    if (!command.permission.isEmpty()) {
        // Set before the check. OpenEntryForm later hands this same value to StudentForm as its
        // mode.
        m_state.user.currentAction = command.permission;
        // Only the answer 禁止 stops the command; any other answer lets it run.
        if (CheckPermission(m_state.user.currentKind, command.permission, m_state.user, m_prompter, &m_browser)
            == u"禁止")
            return;
    }

    // Null when the grid shows no kind's columns; every case that needs a kind then does nothing.
    const RecordKind* kind = m_browser.CurrentKind();
    switch (id) {
    case RecordActionId::Add:
        if (kind)
            OpenEntryForm(*kind);
        break;
    case RecordActionId::Modify:
        m_prompter.ShowMessage(&m_browser, kHintTitle,
                               QStringLiteral("为了简化操作，双击表项即可进行修改，这样可以极大地提高效率！\n\n"
                                              "特别说明：固定信息（如姓名、学号等）无法进行修改；"
                                              "可变动信息（如原因、详情等）可以随意修改！！！"),
                               MessageIcon::Warning);
        break;
    case RecordActionId::Delete:
        if (kind)
            DeleteSelectedRecord(*kind);
        break;
    case RecordActionId::Pending:
        m_prompter.ShowMessage(&m_browser, kHintTitle,
                               QStringLiteral("-_-# 代码太多，敲代码太累啊！各位客官，耐心等等吧···"),
                               MessageIcon::Warning);
        break;
    case RecordActionId::Print:
        if (kind)
            PrintShownList(*kind);
        break;
    case RecordActionId::Import:
        if (kind)
            ImportWorkbook(*kind);
        break;
    case RecordActionId::Export:
        if (kind)
            ExportWorkbook(*kind);
        break;
    case RecordActionId::View:
    // These entries are handled by the browser's own widgets, so Run has nothing to do for them.
    case RecordActionId::QuickSearch: // the pane's own
    case RecordActionId::FontSize: // only labels the slider beside it
        break;
    }
}

void RecordCommands::OpenEntryForm(const RecordKind& kind)
{
    // The QPointer turns null once the open dialog is destroyed, so this refuses only while a form
    // exists.
    if (m_entryForm)
        return;
    // The student form opens in add mode: the current action is 新增.
    std::unique_ptr<QDialog> form;
    // A kind whose entry form lists no inputs gets the StudentForm; any other gets a RecordForm
    // built for that kind.
    if (kind.entryForm.inputs.empty()) {
        auto* studentForm = new StudentForm(m_state, m_prompter, m_state.user.currentAction, {}, &m_browser);
        // After a change, the browser reloads the kind from its first page with its columns and
        // classes.
        connect(studentForm, &StudentForm::recordsChanged, this, [this, &kind] { m_browser.ShowKind(kind.name); });
        form.reset(studentForm);
    } else {
        auto* recordForm = new RecordForm(m_state, m_prompter, kind, &m_browser);
        connect(recordForm, &RecordForm::recordsChanged, this, [this, &kind] { m_browser.ShowKind(kind.name); });
        form.reset(recordForm);
    }
    // Recorded before the modal run, so a second call made while the form is up returns early.
    m_entryForm = form.get();
    // The unique_ptr destroys the form when this method returns, and that clears m_entryForm.
    m_runner.Run(*form);
}

void RecordCommands::DeleteSelectedRecord(const RecordKind& kind)
{
    // Without a selected row there is no key: nothing is deleted and the list shows again.
    RecordBrowser::ReadFailure failure = RecordBrowser::ReadFailure::Report;
    const RecordGrid* grid = m_browser.Grid();
    const int row = grid->currentRow();
    // The current row counts only if it is also selected; otherwise no key is read and the list is
    // just reloaded.
    if (row >= 0 && grid->selectionModel()->isRowSelected(row)) {
        const QStringList columnNames = kind.ColumnNames();
        const auto cellText = [&](const QString& column) {
            // A key column missing from the kind gives index -1, so no item is found and its text
            // is empty.
            const QTableWidgetItem* item = grid->item(row, static_cast<int>(columnNames.indexOf(column)));
            return item ? item->text() : QString();
        };
        QStringList keyTexts;
        for (const QString& keyColumn : kind.keyColumns)
            keyTexts << cellText(keyColumn);
        // Counts every record sharing the key. For example, with 2 matches the question warns that
        // both are deleted together.
        const Result<int> matching = m_state.Records().CountByKey(kind.name, keyTexts);
        // A failed count is reported and returns before the reload.
        if (!matching) {
            ReportFailure(m_prompter, &m_browser, QStringLiteral("没有删除"), matching.Error());
            return;
        }
        // With no match, nothing is asked or deleted, and the list is reloaded.
        if (*matching > 0) {
            // The record named as a person knows it: by name (or class) and the columns that key it.
            QStringList named {columnNames.contains(u"姓名") ? QStringLiteral("姓名") : QStringLiteral("班级")};
            named += kind.keyColumns;
            QStringList description;
            for (const QString& column : named)
                description << column + u'：' + cellText(column);
            const QString question = *matching == 1
                ? QStringLiteral("确定删除这条记录吗？\n%1").arg(description.join(QStringLiteral("，")))
                : QStringLiteral("有 %1 条记录的%2都与所选记录相同，删除将把这 %1 条记录一起删除：\n%3\n确定删除吗？")
                      .arg(QString::number(*matching), kind.keyColumns.join(u'、'),
                           description.join(QStringLiteral("，")));
            // Cancelling returns without reloading the list.
            if (!m_prompter.AskOkCancel(&m_browser, kHintTitle, question, MessageIcon::Question))
                return;
            if (const Result<int> deleted = m_state.Records().DeleteByKey(kind.name, keyTexts); !deleted) {
                ReportFailure(m_prompter, &m_browser, QStringLiteral("没有删除"), deleted.Error());
                // The failure was just shown, so the reload must not report a read failure a
                // second time.
                failure = RecordBrowser::ReadFailure::AlreadyReported;
            }
        }
    }
    // Runs after a deletion, after a failed deletion, and when no row was selected.
    m_browser.LoadFirstPage(kind.name, failure);
    // A class that lost its last student leaves the class filter.
    if (kind.name == u"学生信息")
        m_browser.RefillClassFilter(kind.name);
}

void RecordCommands::ImportWorkbook(const RecordKind& kind)
{
    const std::optional<QString> path = m_prompter.AskOpenFile(&m_browser, QStringLiteral("导入") + kind.name,
                                                               m_state.paths.simpleDirectory, WorkbookFilters());
    // No path means the dialog was cancelled.
    if (!path)
        return;
    const QString reading = QStringLiteral("正在读取“%1”……").arg(QFileInfo(*path).fileName());
    const QString importing = QStringLiteral("正在把“%1”导入%2……").arg(QFileInfo(*path).fileName(), kind.name);
    RecordStore& records = m_state.Records();
    const RecordExchange::Result result
        = BackgroundTask(m_prompter, &m_browser, QStringLiteral("导入"), reading)
              .Run<RecordExchange::Result>([&](TaskProgress& progress) {
                  // The store gets three callbacks: the import progress, the question about
                  // identical records, and the reading's share of the progress.
                  return records.Import(
                      kind.name, *path,
                      [&](qint64 done, qint64 total) { return progress.Report(importing, done, total); },
                      [&](qint64 identical) {
                          // The question is the window's: the import waits for the answer.
                          return AskOnWindowThread(&m_browser, [&] {
                              return m_prompter.AskOkCancel(
                                  &m_browser, kHintTitle,
                                  QStringLiteral("%1 条记录与已有记录完全相同，仍然导入吗？").arg(identical),
                                  MessageIcon::Question);
                          });
                      },
                      [&](qint64 done, qint64 total) { return progress.ReportShare(reading, done, total); });
              });
    // Only a finished import reloads the kind; a cancelled or failed one leaves the list as it
    // was.
    switch (result.outcome) {
    case RecordExchange::Result::Done:
        m_browser.ShowKind(kind.name);
        m_prompter.ShowMessage(&m_browser, {}, QStringLiteral("导入成功"), MessageIcon::Information);
        break;
    case RecordExchange::Result::Cancelled:
        m_prompter.ShowMessage(&m_browser, {}, QStringLiteral("导入已取消，没有添加任何记录。"),
                               MessageIcon::Information);
        break;
    case RecordExchange::Result::Failed:
        ReportFailure(m_prompter, &m_browser, QStringLiteral("导入没有完成，没有添加任何记录。"), result.cause);
        break;
    }
}

void RecordCommands::ExportWorkbook(const RecordKind& kind)
{
    // With a search, a class filter or an order in force, what is shown is what is exported.
    const ListQuery shown = m_browser.ShownQuery();
    // Any query other than the default RecordQuery (a search, a class filter or an order) exports
    // just that query's rows.
    const bool selected = shown.query != RecordQuery {};
    // A shown source that does not open has no rows, so nothing is offered for export.
    if (!shown.opens) {
        m_prompter.ShowMessage(&m_browser, kHintTitle, QStringLiteral("没有可导出的记录。"), MessageIcon::Warning);
        return;
    }
    const QString title = selected ? QStringLiteral("导出%1（当前显示的查询结果，共 %2 条）")
                                         .arg(kind.name)
                                         .arg(m_state.Page(kind.name)->recordCount)
                                   : QStringLiteral("导出") + kind.name;
    const std::optional<QString> path
        = m_prompter.AskSaveFile(&m_browser, title, m_state.paths.simpleDirectory, WorkbookFilters());
    if (!path)
        return;
    const QString exporting = QStringLiteral("正在把%1导出到“%2”……").arg(kind.name, QFileInfo(*path).fileName());
    RecordStore& records = m_state.Records();
    const RecordExchange::Result result
        = BackgroundTask(m_prompter, &m_browser, QStringLiteral("导出"), exporting)
              .Run<RecordExchange::Result>([&](TaskProgress& progress) {
                  const RecordExchange::Progress report
                      = [&](qint64 done, qint64 total) { return progress.Report(exporting, done, total); };
                  // The query export and the whole-table export share the same progress report.
                  return selected ? records.Export(kind.name, shown.query, *path, report)
                                  : records.Export(kind.name, *path, report);
              });
    switch (result.outcome) {
    case RecordExchange::Result::Done:
        m_prompter.ShowMessage(&m_browser, {},
                               QStringLiteral("导出成功，文件保存在：\n%1").arg(QDir::toNativeSeparators(*path)),
                               MessageIcon::Information);
        break;
    case RecordExchange::Result::Cancelled:
        m_prompter.ShowMessage(&m_browser, {}, QStringLiteral("导出已取消，没有写入文件。"), MessageIcon::Information);
        break;
    case RecordExchange::Result::Failed:
        ReportFailure(m_prompter, &m_browser, QStringLiteral("导出没有完成，没有写入文件。"), result.cause);
        break;
    }
}

void RecordCommands::PrintShownList(const RecordKind& kind)
{
    // The semester's name is the last component of its directory path.
    const QString semester = QFileInfo(m_state.user.semester.directory).fileName();
    const ListQuery shown = m_browser.ShownQuery();
    std::unique_ptr<TablePrintJob> job;
    if (kind.name == u"学生信息") {
        const std::optional<int> choice = m_prompter.AskChoice(
            &m_browser, QStringLiteral("打印"),
            QStringLiteral("打印当前的学生信息列表，还是每班一页的花名册（学号、姓名、性别、联系方式）？"),
            {QStringLiteral("学生信息列表"), QStringLiteral("班级花名册")});
        if (!choice)
            return;
        // Index 1 is the second option, the roster; any other choice falls through to the ordinary
        // list.
        if (*choice == 1)
            job = RecordPrints::ClassRoster(m_state.user.semester.database, shown.shownClass, semester,
                                            QDate::currentDate());
    }
    if (!job) {
        // A search that could not be read as one shows no rows, and so prints none.
        if (!shown.opens) {
            m_prompter.ShowMessage(&m_browser, kHintTitle, QStringLiteral("没有可打印的记录。"), MessageIcon::Warning);
            return;
        }
        // StoreRowSource reads every row of the shown query from the store, so the print covers
        // all pages, not just the one shown.
        job = RecordPrints::RecordList(kind, std::make_unique<StoreRowSource>(m_state.Records(), shown),
                                       shown.shownClass, semester, QDate::currentDate());
    }
    // The preview decides between printing and saving; the simple directory is its starting
    // folder.
    PrintPreviewWindow::Preview(*job, m_prompter, m_runner, m_state.paths.simpleDirectory, &m_browser);
}

void RecordCommands::OpenStudentForm(const QStringList& cells)
{
    // The same guard as OpenEntryForm, so the edit form and the add form never open together.
    if (m_entryForm)
        return;
    // The form lives on the stack, so it is destroyed when this method returns and m_entryForm
    // turns null.
    StudentForm form(m_state, m_prompter, QStringLiteral("修改"), cells, &m_browser);
    m_entryForm = &form;
    // Changed records bring 学生信息 back to its first page.
    connect(&form, &StudentForm::recordsChanged, this, [this] { m_browser.ShowKind(QStringLiteral("学生信息")); });
    m_runner.Run(form);
}
