/*
 * Declares the QtTest slots for QtPrompter's dialogs. QtTest calls the slots in declaration order
 * and runs a slot that has a matching _data slot once for each row that _data adds.
 */
#pragma once

#include <QObject>

// The real dialogs behind QtPrompter, each run by exec() and answered from a zero timer.
class QtPrompterTest : public QObject
{
    Q_OBJECT

private slots:
    // Adds the rows; the slot after it is run once for each row.
    void showMessageShowsTheBox_data();
    void showMessageShowsTheBox();
    void askOkCancelAnswersTheButton_data();
    void askOkCancelAnswersTheButton();
    void askChoiceAnswersTheChosenButton_data();
    void askChoiceAnswersTheChosenButton();
    void askSaveChangesAnswersTheButton_data();
    void askSaveChangesAnswersTheButton();
    void askTextAnswersTheTypedText_data();
    void askTextAnswersTheTypedText();
    void askSaveFileAddsTheFiltersExtension_data();
    void askSaveFileAddsTheFiltersExtension();
    void askOpenFileAnswersTheChosenFile();
    void askOpenFileCancelledAnswersNothing();
    void fileTypesAreShownOnce();
    void qtsOwnDialogTextsAreChinese();
};
