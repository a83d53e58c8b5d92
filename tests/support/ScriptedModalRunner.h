#pragma once

#include "ModalRunner.h"

#include <QStringList>

#include <deque>
#include <functional>

// A ModalRunner for tests. Each Run shows the dialog without a modal loop, hands it to the next
// queued handler, which acts as the person would (types into fields found by objectName, clicks
// buttons), and answers the dialog's result. Nothing waits: a dialog the handler leaves open is
// hidden and answers Rejected, as does every dialog run with no handler queued.
//
// A handler may open further dialogs through the same runner; they take the handlers queued
// after its own.
class ScriptedModalRunner : public ModalRunner
{
public:
    using Handler = std::function<void(QDialog&)>;

    void push(Handler handler);

    // The window titles of the dialogs run, in order, whether a handler drove them or not.
    const QStringList& titles() const { return m_titles; }
    int remainingHandlers() const { return static_cast<int>(m_handlers.size()); }
    void clear();

    int Run(QDialog& dialog) override;

private:
    std::deque<Handler> m_handlers;
    QStringList m_titles;
};
