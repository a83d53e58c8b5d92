#include "CellEditCommands.h"

#include "AmountText.h"
#include "PermissionCheck.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "RecordBrowser.h"
#include "RecordCommands.h"
#include "RecordGrid.h"
#include "RecordKinds.h"
#include "RecordStore.h"
#include "ReportFailure.h"

CellEditCommands::CellEditCommands(RecordBrowser& browser, RecordGrid& grid, RecordCommands& commands,
                                   ProgramState& state, Prompter& prompter)
    : QObject(&browser)
    , m_browser(browser)
    , m_grid(grid)
    , m_commands(commands)
    , m_state(state)
    , m_prompter(prompter)
{
}

void CellEditCommands::Begin(const QPoint& at)
{
    m_state.user.currentAction = QStringLiteral("修改");
    const RecordKind* kind = m_browser.CurrentKind();
    if (!kind)
        return;
    if (kind->name == u"学生信息") {
        // The form changes the student of a row; below the last row there is none to change.
        const QModelIndex hit = m_grid.indexAt(at);
        if (hit.isValid() && MayChange(*kind))
            m_commands.OpenStudentForm(m_grid.RowTexts(hit.row()));
        return;
    }
    if (!m_grid.RecordHit(at, *kind))
        return;
    const RecordGrid::CellHit& hit = m_grid.LastHit();
    if (kind->editableColumns.contains(kind->ColumnNames().value(hit.column))) {
        m_grid.PlaceEditor(MayChange(*kind));
    } else {
        m_grid.PlaceEditor(false);
        m_prompter.ShowMessage(&m_browser, QStringLiteral("系统提示"),
                               QStringLiteral("固定信息无法随意更改，但是你可以双击{原因、任务、详情}等可变动信息！"),
                               MessageIcon::Warning);
    }
}

void CellEditCommands::End()
{
    if (!m_grid.Editing())
        return;
    const QString text = m_grid.StopEditing();
    const RecordGrid::CellHit& hit = m_grid.LastHit();
    const RecordKind* kind = FindRecordKind(hit.kind);
    if (!kind || kind->name != m_grid.ColumnsKind())
        return;
    m_grid.SetCellText(hit.row, hit.column, text);
    if (kind->keyColumns.isEmpty())
        return;
    const QString column = kind->ColumnNames().value(hit.column);
    // An amount that is none is the person's slip, not the database's: they are told which.
    const RecordColumn* edited = kind->FindColumn(column);
    if (edited && edited->type == ColumnType::Amount && !AmountText::CentsOf(text)) {
        ReportFailure(m_prompter, &m_browser, QStringLiteral("修改没有保存"), AmountText::Refusal(column, text));
        m_browser.LoadFirstPage(kind->name, RecordBrowser::ReadFailure::AlreadyReported);
        return;
    }
    // A key that matches no record changes nothing and says nothing. A database that cannot be
    // opened or refuses the update is another matter: the person typed a change that is not
    // kept, and the reload below is about to show the old text in its place. The store's reason
    // says which (on the school server: who changed the record meanwhile, and when).
    if (const Result<int> updated = m_state.Records().UpdateCell(kind->name, hit.keyTexts, column, text); !updated) {
        ReportFailure(m_prompter, &m_browser, QStringLiteral("修改没有保存"), updated.Error());
        m_browser.LoadFirstPage(kind->name, RecordBrowser::ReadFailure::AlreadyReported);
        return;
    }
    m_browser.LoadFirstPage(kind->name);
}

bool CellEditCommands::MayChange(const RecordKind& kind)
{
    return CheckPermission(kind.name, QStringLiteral("修改"), m_state.user, m_prompter, &m_browser) == u"允许";
}
