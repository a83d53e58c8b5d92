#pragma once

#include "BackupSource.h"

#include <QDateTime>
#include <QString>

#include <functional>

class ModalRunner;
class ProgramState;
class Prompter;
class QWidget;

// What the person does with backups, and what the program does with them by itself: 备份全部数据
// and 从备份恢复 in the 文件 menu, the automatic backups' settings, the automatic backup at exit and
// at a start that finds the latest older than a day, and, before anything reads the data folder, a
// restore cut short finished or undone. The rules live in the backup library; this asks, shows the
// progress and says what happened. A failure is shown as every failure is: "出错啦", what was not
// done and why.
class BackupCommands
{
public:
    BackupCommands(ProgramState& state, Prompter& prompter, ModalRunner& runner);

    // The clock, for tests; the system's by default.
    void SetClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    void BackUpNow(QWidget* parent);
    // Answers true once the data is restored: the program must then start afresh.
    bool RestoreFromBackup(QWidget* parent);
    void ChangeSettings(QWidget* parent);

    // The automatic backups, unless the settings turn them off.
    void BackUpAtExit(QWidget* parent);
    void BackUpIfDue(QWidget* parent);

    // At start, before anything reads the data folder: a restore cut short is finished or undone,
    // and the person told. Answers false when that could not be done; the program must then stop
    // (the next start tries again).
    static bool FinishInterruptedRestore(Prompter& prompter, const QString& root);

    // What a backup of the data folder takes: every file, the database files held by the engine
    // while copied (user.mdb with its key), less the backup folders and the program's lock.
    BackupSource Source() const;
    QString BackupFolder() const;

private:
    void RunAutomaticBackup(QWidget* parent);
    void ReportFailure(QWidget* parent, const QString& notDone, const QString& reason);

    ProgramState& m_state;
    Prompter& m_prompter;
    ModalRunner& m_runner;
    std::function<QDateTime()> m_now;
};
