/*
 * Declares the Qt Test slots for ScriptedPrompter: call recording, scripted answers, empty-script
 * defaults, lastMessage and clear.
 */
#pragma once

#include <QObject>

class ScriptedPrompterTest : public QObject
{
    Q_OBJECT

private slots:
    void recordsEveryCallInOrder();
    void answersFromTheScriptInOrder();
    void answersChoicesByIndex();
    void answersNoWhenTheScriptIsEmpty();
    void saveQuestionsTakeTheirAnswers();
    void lastMessageSkipsOtherCalls();
    void clearForgetsCallsAndScript();
};
