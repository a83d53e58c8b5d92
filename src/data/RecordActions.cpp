#include "RecordActions.h"

#include <algorithm>

const std::vector<RecordAction>& RecordActions()
{
    // 打印 took the second of the two 待定 places, so the toolbar and the matrix order differ.
    static const std::vector<RecordAction> actions {
        {RecordActionId::View, {}, QStringLiteral("查看"), {}, {}, 0, false},
        {RecordActionId::Add, QStringLiteral(" 新增 "), QStringLiteral("新增"), QStringLiteral("Ctrl+N"),
         QStringLiteral("document-new"), 1},
        {RecordActionId::Modify,
         QStringLiteral(" 修改 "),
         QStringLiteral("修改"),
         {},
         QStringLiteral("document-edit"),
         2},
        {RecordActionId::Delete, QStringLiteral(" 删除 "), QStringLiteral("删除"), QStringLiteral("Del"),
         QStringLiteral("edit-delete"), 3},
        {RecordActionId::Pending, QStringLiteral(" 待定 "), {}, {}, {}, -1},
        {RecordActionId::Print, QStringLiteral(" 打印 "), QStringLiteral("打印"), QStringLiteral("Ctrl+P"),
         QStringLiteral("document-print"), 6},
        {RecordActionId::Import, QStringLiteral(" 导入"), QStringLiteral("导入"), QStringLiteral("Ctrl+I"),
         QStringLiteral("document-import"), 4},
        {RecordActionId::Export, QStringLiteral(" 导出 "), QStringLiteral("导出"), QStringLiteral("Ctrl+E"),
         QStringLiteral("document-export"), 5},
        // Only labels the font-size slider beside it.
        {RecordActionId::FontSize, QStringLiteral(" 字号"), {}, {}, {}, -1},
        {RecordActionId::QuickSearch,
         QStringLiteral("快速查找"),
         {},
         QStringLiteral("Ctrl+F"),
         QStringLiteral("edit-find"),
         -1,
         false},
    };
    return actions;
}

const RecordAction& FindRecordAction(RecordActionId id)
{
    const std::vector<RecordAction>& actions = RecordActions();
    // Every id has its row: the table is the list of ids.
    return *std::find_if(actions.begin(), actions.end(), [id](const RecordAction& action) { return action.id == id; });
}
