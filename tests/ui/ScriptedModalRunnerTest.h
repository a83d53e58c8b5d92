/*
 * Declares the Qt Test slots that check ScriptedModalRunner, one per behaviour.
 */
#pragma once

#include <QObject>

class ScriptedModalRunnerTest : public QObject
{
    Q_OBJECT

private slots:
    void handlerDrivesTheDialog();
    void withoutHandlerAnswersRejectedUnshown();
    void dialogLeftOpenIsHiddenAndRejected();
    void nestedDialogsTakeTheNextHandlers();
};
