#pragma once

#include <QObject>
#include <QString>

class ProgramState;
class Prompter;
class RecordBrowser;

// Ctrl+V in the record grid: rows copied from a spreadsheet go into the kind shown the way a
// workbook's rows are imported (the same checks and messages, all or nothing, one step to take
// back), under the 导入 permission and after a question that says how many rows they are.
class RecordPaste : public QObject
{
    Q_OBJECT

public:
    RecordPaste(RecordBrowser& browser, ProgramState& state, Prompter& prompter);

    // text as the clipboard holds it.
    void Paste(const QString& text);

private:
    RecordBrowser& m_browser;
    ProgramState& m_state;
    Prompter& m_prompter;
};
