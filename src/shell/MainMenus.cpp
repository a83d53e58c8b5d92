/*
 * Builds the main window's menu bar as three menus: 文件, then 编辑 (from EditCommands), then 帮助. The
 * menu bar keeps them in the order they are added. Backups and the upload are run by objects this
 * class owns. Their actions end in two signals, restoredFromBackup and quitChosen, and the window
 * decides what each one means.
 */
#include "MainMenus.h"

#include "AdministratorOnly.h"
#include "BackupCommands.h"
#include "EditCommands.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "RecordToolbar.h"
#include "UploadCommand.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

MainMenus::MainMenus(ProgramState& state, Prompter& prompter, ModalRunner& runner, QMainWindow& window,
                     std::function<void(const QString& kind)> reload)
    : QObject(&window)
    , m_state(state)
    , m_prompter(prompter)
    , m_window(window)
    , m_backups(std::make_unique<BackupCommands>(state, prompter, runner))
    , m_upload(std::make_unique<UploadCommand>(state, prompter))
{
    // The order of these three calls sets the left-to-right order of the menus, so 编辑 must be
    // added between the other two.
    AddFileMenu();
    m_edits = new EditCommands(state, prompter, runner, &window, std::move(reload));
    window.menuBar()->addMenu(m_edits->Menu());
    AddHelpMenu();
}

MainMenus::~MainMenus() = default;

void MainMenus::AddFileMenu()
{
    QMenu* file = m_window.menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->addAction(QStringLiteral("新建"));
    file->addSeparator();
    // Backups hold every teacher's records and the accounts: the administrator's.
    connect(file->addAction(QStringLiteral("备份全部数据")), &QAction::triggered, this, [this] {
        if (AdministratorOnly::Allowed(m_state.user, m_prompter, &m_window))
            m_backups->BackUpNow(&m_window);
    });
    connect(file->addAction(QStringLiteral("从备份恢复")), &QAction::triggered, this, [this] {
        // The && means the restore is tried only after the administrator test passes. The signal
        // fires only when RestoreFromBackup answers true, so a restore that is refused or fails
        // leaves the program running.
        if (AdministratorOnly::Allowed(m_state.user, m_prompter, &m_window) && m_backups->RestoreFromBackup(&m_window))
            emit restoredFromBackup();
    });
    connect(file->addAction(QStringLiteral("自动备份设置…")), &QAction::triggered, this, [this] {
        if (AdministratorOnly::Allowed(m_state.user, m_prompter, &m_window))
            m_backups->ChangeSettings(&m_window);
    });
    file->addSeparator();
    // This PC's data goes up as the logged-in account's own: in 本机 mode, with a server named.
    QAction* upload = file->addAction(QStringLiteral("上传到学校服务器"));
    connect(upload, &QAction::triggered, this, [this] { m_upload->Run(&m_window); });
    // Availability is read again each time the menu opens. The entry therefore follows changes to
    // the login and the server setting without any signal for them.
    connect(file, &QMenu::aboutToShow, this, [this, upload] { upload->setEnabled(m_upload->Available()); });
    file->addSeparator();
    // 退出 only emits quitChosen; the window that receives it ends the program.
    connect(file->addAction(QStringLiteral("退出")), &QAction::triggered, this, &MainMenus::quitChosen);
}

void MainMenus::AddHelpMenu()
{
    QMenu* help = m_window.menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->addAction(QStringLiteral("说明文档"));
    help->addSeparator();
    help->addAction(QStringLiteral("检查更新"));
    connect(help->addAction(QStringLiteral("快捷键")), &QAction::triggered, this, [this] {
        // The text comes from RecordToolbar::ShortcutList, so this help shows the same shortcuts
        // the toolbar defines.
        m_prompter.ShowMessage(&m_window, QStringLiteral("快捷键"), RecordToolbar::ShortcutList(),
                               MessageIcon::Information);
    });
    help->addSeparator();
    connect(help->addAction(QStringLiteral("关于")), &QAction::triggered, this, [this] {
        // Qt gives an empty string for applicationVersion when none was set, and the number after
        // 版本 is then left blank.
        m_prompter.ShowMessage(
            &m_window, QStringLiteral("关于"),
            QStringLiteral("Lumora 班主任工作平台\n版本 %1").arg(QCoreApplication::applicationVersion()),
            MessageIcon::Information);
    });
}
