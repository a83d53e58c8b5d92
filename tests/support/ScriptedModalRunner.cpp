#include "ScriptedModalRunner.h"

#include <QCoreApplication>
#include <QDialog>

void ScriptedModalRunner::push(Handler handler)
{
    m_handlers.push_back(std::move(handler));
}

void ScriptedModalRunner::clear()
{
    m_handlers.clear();
    m_titles.clear();
}

int ScriptedModalRunner::Run(QDialog& dialog)
{
    m_titles << dialog.windowTitle();
    // As exec() does: a dialog run again does not keep the answer of its last run.
    dialog.setResult(QDialog::Rejected);
    if (m_handlers.empty())
        return QDialog::Rejected;

    // Taken off the queue before it runs, so that the dialogs it opens take the next ones.
    const Handler handler = std::move(m_handlers.front());
    m_handlers.pop_front();

    dialog.show();
    QCoreApplication::processEvents();
    handler(dialog);
    QCoreApplication::processEvents();
    if (dialog.isVisible())
        dialog.hide();
    return dialog.result();
}
