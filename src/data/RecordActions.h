#pragma once

#include <QString>

#include <vector>

// What a person can do with the records of a kind: the record toolbar's commands and the rows of
// the permission matrix. The toolbar, its dispatch, its shortcuts, the permission matrix and the
// permission check all read this one table.
enum class RecordActionId
{
    View,
    Add,
    Modify,
    Delete,
    Pending,
    Print,
    Import,
    Export,
    FontSize,
    QuickSearch,
};

struct RecordAction
{
    RecordActionId id;
    // The toolbar's text, spaces included as they have always been shown (" 新增 "), or the name
    // the shortcut list gives an action without a toolbar entry; empty for an action that is
    // only a permission.
    QString caption;
    // The permission matrix's row that allows the action; empty for a command that neither reads
    // nor changes records, and so asks no permission.
    QString permission;
    // The key that triggers it, in portable key-sequence text ("Ctrl+N"); empty for none.
    QString shortcut;
    // A freedesktop icon-theme name, for menus and toolbars that show icons.
    QString icon;
    // The row in the permission matrix, counted from 0; -1 for an action the matrix does not list.
    int matrixRow = -1;
    bool onToolbar = true;
};

// In toolbar order; View, which has no toolbar entry, comes first.
const std::vector<RecordAction>& RecordActions();
const RecordAction& FindRecordAction(RecordActionId id);
