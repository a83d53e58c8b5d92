#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class BackupCommands;
class EditCommands;
class ModalRunner;
class ProgramState;
class Prompter;
class QMainWindow;
class UploadCommand;

// The main window's menus: 文件 (the backups, kept to administrators, the upload to the school
// server, and 退出), 编辑 (撤销, 重做,
// 回收站) and 帮助 (快捷键, 关于).
class MainMenus : public QObject
{
    Q_OBJECT

public:
    // reload: shows a kind's records again after a step taken back or made again touched it.
    MainMenus(ProgramState& state, Prompter& prompter, ModalRunner& runner, QMainWindow& window,
              std::function<void(const QString& kind)> reload);
    ~MainMenus() override;

    BackupCommands& Backups() const { return *m_backups; }
    EditCommands& Edits() const { return *m_edits; }

signals:
    // A backup was restored: the program is to end and start again on the restored data.
    void restoredFromBackup();
    void quitChosen();

private:
    void AddFileMenu();
    void AddHelpMenu();

    ProgramState& m_state;
    Prompter& m_prompter;
    QMainWindow& m_window;
    std::unique_ptr<BackupCommands> m_backups;
    std::unique_ptr<UploadCommand> m_upload;
    EditCommands* m_edits = nullptr;
};
