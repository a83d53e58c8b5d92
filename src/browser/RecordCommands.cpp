// The record toolbar's commands: entry forms, the editing hint, deleting, printing, and the
// exchange of a kind's table with Excel workbooks.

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
#include <QToolBar>

namespace {

const QString kHintTitle = QStringLiteral("系统提示");

// The workbook formats offered by the exchange dialogs; the first is the one chosen at first.
QStringList WorkbookFilters()
{
    return {QStringLiteral("Excel文件（*.xls）"), QStringLiteral("Excel文件（*.xlsx）")};
}

} // namespace

void RecordBrowser::RunRecordCommand(RecordActionId id)
{
    const RecordAction& command = FindRecordAction(id);
    if (!command.permission.isEmpty()) {
        m_state.user.currentAction = command.permission;
        if (CheckPermission(m_state.user.currentKind, command.permission, m_state.user, m_prompter, this) == u"禁止")
            return;
    }

    const RecordKind* kind = CurrentKind();
    switch (id) {
    case RecordActionId::Add:
        if (kind)
            OpenEntryForm(*kind);
        break;
    case RecordActionId::Modify:
        m_prompter.ShowMessage(this, kHintTitle,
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
        m_prompter.ShowMessage(this, kHintTitle, QStringLiteral("-_-# 代码太多，敲代码太累啊！各位客官，耐心等等吧···"),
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
    case RecordActionId::FontSize: // only labels the slider beside it
        break;
    }
}

void RecordBrowser::OpenEntryForm(const RecordKind& kind)
{
    if (m_entryForm)
        return;
    // The student form opens in add mode: the current action is 新增.
    std::unique_ptr<QDialog> form;
    if (kind.entryForm.inputs.empty()) {
        auto* studentForm = new StudentForm(m_state, m_prompter, m_state.user.currentAction, {}, this);
        connect(studentForm, &StudentForm::recordsChanged, this, [this, &kind] { ShowKind(kind.name); });
        form.reset(studentForm);
    } else {
        auto* recordForm = new RecordForm(m_state, m_prompter, kind, this);
        connect(recordForm, &RecordForm::recordsChanged, this, [this, &kind] { ShowKind(kind.name); });
        form.reset(recordForm);
    }
    m_entryForm = form.get();
    m_runner.Run(*form);
}

void RecordBrowser::DeleteSelectedRecord(const RecordKind& kind)
{
    // Without a selected row there is no key: nothing is deleted and the list shows again.
    const int row = m_grid->currentRow();
    if (row >= 0 && m_grid->selectionModel()->isRowSelected(row)) {
        const QStringList columnNames = kind.ColumnNames();
        const auto cellText = [&](const QString& column) {
            const QTableWidgetItem* item = m_grid->item(row, static_cast<int>(columnNames.indexOf(column)));
            return item ? item->text() : QString();
        };
        QStringList keyTexts;
        for (const QString& keyColumn : kind.keyColumns)
            keyTexts << cellText(keyColumn);
        const Result<int> matching = m_state.Records().CountByKey(kind.name, keyTexts);
        if (!matching) {
            ReportFailure(m_prompter, this, QStringLiteral("没有删除"), matching.Error());
            return;
        }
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
            if (!m_prompter.AskOkCancel(this, kHintTitle, question, MessageIcon::Question))
                return;
            if (const Result<int> deleted = m_state.Records().DeleteByKey(kind.name, keyTexts); !deleted)
                ReportFailure(m_prompter, this, QStringLiteral("没有删除"), deleted.Error());
        }
    }
    LoadFirstPage(kind.name);
    // A class that lost its last student leaves the class filter.
    if (kind.name == u"学生信息")
        RefillClassFilter(kind.name);
}

void RecordBrowser::ImportWorkbook(const RecordKind& kind)
{
    const std::optional<QString> path = m_prompter.AskOpenFile(this, QStringLiteral("导入") + kind.name,
                                                               m_state.paths.simpleDirectory, WorkbookFilters());
    if (!path)
        return;
    const QString reading = QStringLiteral("正在读取“%1”……").arg(QFileInfo(*path).fileName());
    const QString importing = QStringLiteral("正在把“%1”导入%2……").arg(QFileInfo(*path).fileName(), kind.name);
    RecordStore& records = m_state.Records();
    const RecordExchange::Result result
        = BackgroundTask(m_prompter, this, QStringLiteral("导入"), reading)
              .Run<RecordExchange::Result>([&](TaskProgress& progress) {
                  return records.Import(
                      kind.name, *path,
                      [&](qint64 done, qint64 total) { return progress.Report(importing, done, total); },
                      [&](qint64 identical) {
                          // The question is the window's: the import waits for the answer.
                          return AskOnWindowThread(this, [&] {
                              return m_prompter.AskOkCancel(
                                  this, kHintTitle,
                                  QStringLiteral("%1 条记录与已有记录完全相同，仍然导入吗？").arg(identical),
                                  MessageIcon::Question);
                          });
                      },
                      [&](qint64 done, qint64 total) { return progress.ReportShare(reading, done, total); });
              });
    switch (result.outcome) {
    case RecordExchange::Result::Done:
        ShowKind(kind.name);
        m_prompter.ShowMessage(this, {}, QStringLiteral("导入成功"), MessageIcon::Information);
        break;
    case RecordExchange::Result::Cancelled:
        m_prompter.ShowMessage(this, {}, QStringLiteral("导入已取消，没有添加任何记录。"), MessageIcon::Information);
        break;
    case RecordExchange::Result::Failed:
        ReportFailure(m_prompter, this, QStringLiteral("导入没有完成，没有添加任何记录。"), result.cause);
        break;
    }
}

void RecordBrowser::ExportWorkbook(const RecordKind& kind)
{
    const std::optional<QString> path = m_prompter.AskSaveFile(this, QStringLiteral("导出") + kind.name,
                                                               m_state.paths.simpleDirectory, WorkbookFilters());
    if (!path)
        return;
    const QString exporting = QStringLiteral("正在把%1导出到“%2”……").arg(kind.name, QFileInfo(*path).fileName());
    RecordStore& records = m_state.Records();
    const RecordExchange::Result result
        = BackgroundTask(m_prompter, this, QStringLiteral("导出"), exporting)
              .Run<RecordExchange::Result>([&](TaskProgress& progress) {
                  return records.Export(kind.name, *path, [&](qint64 done, qint64 total) {
                      return progress.Report(exporting, done, total);
                  });
              });
    switch (result.outcome) {
    case RecordExchange::Result::Done:
        m_prompter.ShowMessage(this, {},
                               QStringLiteral("导出成功，文件保存在：\n%1").arg(QDir::toNativeSeparators(*path)),
                               MessageIcon::Information);
        break;
    case RecordExchange::Result::Cancelled:
        m_prompter.ShowMessage(this, {}, QStringLiteral("导出已取消，没有写入文件。"), MessageIcon::Information);
        break;
    case RecordExchange::Result::Failed:
        ReportFailure(m_prompter, this, QStringLiteral("导出没有完成，没有写入文件。"), result.cause);
        break;
    }
}

void RecordBrowser::PrintShownList(const RecordKind& kind)
{
    const QString semester = QFileInfo(m_state.user.semester.directory).fileName();
    std::unique_ptr<TablePrintJob> job;
    if (kind.name == u"学生信息") {
        const std::optional<int> choice = m_prompter.AskChoice(
            this, QStringLiteral("打印"),
            QStringLiteral("打印当前的学生信息列表，还是每班一页的花名册（学号、姓名、性别、联系方式）？"),
            {QStringLiteral("学生信息列表"), QStringLiteral("班级花名册")});
        if (!choice)
            return;
        if (*choice == 1)
            job = RecordPrints::ClassRoster(m_state.user.semester.database, m_shownQuery.shownClass, semester,
                                            QDate::currentDate());
    }
    if (!job) {
        // A search that could not be read as one shows no rows, and so prints none.
        if (!m_shownQuery.opens) {
            m_prompter.ShowMessage(this, kHintTitle, QStringLiteral("没有可打印的记录。"), MessageIcon::Warning);
            return;
        }
        const ListQuery list = m_shownQuery.IsEmpty() ? TableQuery(kind.name) : m_shownQuery;
        job = RecordPrints::RecordList(kind, std::make_unique<StoreRowSource>(m_state.Records(), list), list.shownClass,
                                       semester, QDate::currentDate());
    }
    PrintPreviewWindow::Preview(*job, m_prompter, m_runner, m_state.paths.simpleDirectory, this);
}
