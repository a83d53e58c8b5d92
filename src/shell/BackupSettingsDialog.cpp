/*
 * Builds the 自动备份设置 dialog around a BackupSettings read from settings.ini when the dialog is made.
 * The check box and the two folder buttons change only that copy in memory, and ShowFolder shows
 * the folder the copy gives for the data folder. Only Save writes the copy back, so 取消 or closing
 * leaves the file as it was. Both 默认文件夹 and choosing the default folder by hand store the folder
 * as an empty string.
 */
#include "BackupSettingsDialog.h"

#include "AutomaticBackups.h"
#include "Prompter.h"
#include "ReportFailure.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

BackupSettingsDialog::BackupSettingsDialog(Prompter& prompter, QString settingsIni, QString root, QWidget* parent)
    : QDialog(parent)
    , m_prompter(prompter)
    , m_settingsIni(std::move(settingsIni))
    , m_root(QDir::cleanPath(std::move(root)))
    , m_settings(BackupSettings::Load(m_settingsIni))
{
    setWindowTitle(QStringLiteral("自动备份设置"));
    resize(560, 220);

    m_automatic = new QCheckBox(QStringLiteral("自动备份全部数据"), this);
    m_automatic->setObjectName(QStringLiteral("复选框_自动备份"));
    m_automatic->setChecked(m_settings.automatic);
    // The numbers come from AutomaticBackups' own constants, so the text follows whatever they are
    // set to.
    auto* rule = new QLabel(QStringLiteral("每次退出时备份一次；启动时如果最近的备份已超过一天，也先备份一次。\n"
                                           "保留最近 %1 天每天最后的一份，和最近 %2 个月每月最后的一份。")
                                .arg(AutomaticBackups::kDaysKept)
                                .arg(AutomaticBackups::kMonthsKept),
                            this);
    rule->setObjectName(QStringLiteral("标签_保留规则"));

    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("编辑框_备份文件夹"));
    // Read only, so the folder changes only through 选择… and 默认文件夹, and 选择… checks what it is
    // given.
    m_folder->setReadOnly(true);
    auto* folderLabel = new QLabel(QStringLiteral("备份文件夹："), this);
    folderLabel->setBuddy(m_folder);
    auto* choose = new QPushButton(QStringLiteral("选择…"), this);
    choose->setObjectName(QStringLiteral("按钮_选择文件夹"));
    auto* reset = new QPushButton(QStringLiteral("默认文件夹"), this);
    reset->setObjectName(QStringLiteral("按钮_默认文件夹"));
    ShowFolder();

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("按钮_确定"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("按钮_取消"));

    connect(choose, &QPushButton::clicked, this, &BackupSettingsDialog::ChooseFolder);
    connect(reset, &QPushButton::clicked, this, [this] {
        // An empty folder stands for the default one, and ShowFolder then shows that default.
        m_settings.folder.clear();
        ShowFolder();
    });
    connect(ok, &QPushButton::clicked, this, &BackupSettingsDialog::Save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderLabel);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(choose);
    folderRow->addWidget(reset);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_automatic);
    layout->addWidget(rule);
    layout->addLayout(folderRow);
    layout->addStretch(1);
    layout->addLayout(buttons);
}

void BackupSettingsDialog::ShowFolder()
{
    m_folder->setText(QDir::toNativeSeparators(m_settings.FolderFor(m_root)));
}

void BackupSettingsDialog::ChooseFolder()
{
    const std::optional<QString> chosen
        = m_prompter.AskDirectory(this, QStringLiteral("选择备份文件夹"), m_settings.FolderFor(m_root));
    if (!chosen)
        return;
    // Made absolute and cleaned like m_root, so the tests below compare like with like. For
    // example, "D:/data/../usb" becomes "D:/usb".
    const QString folder = QDir::cleanPath(QFileInfo(*chosen).absoluteFilePath());
    const QString ownFolder = BackupSettings::DefaultFolder(m_root);
    // The "/" keeps a neighbour such as "D:/data2" from counting as inside "D:/data". The data
    // folder itself and everything under it are refused, except the default backup folder.
    if ((folder == m_root || folder.startsWith(m_root + u'/')) && folder != ownFolder) {
        m_prompter.ShowMessage(
            this, QStringLiteral("系统提示"),
            QStringLiteral("备份文件夹不能放在数据文件夹里面（它自己的 backup 文件夹除外）：\n"
                           "恢复数据时会替换数据文件夹里的东西。\n请选择数据文件夹以外的地方，例如U盘。"),
            MessageIcon::Warning);
        return;
    }
    // A folder that is not there, or cannot be written, is refused now rather than at the first
    // backup.
    if (!QFileInfo(folder).isDir() || !QFileInfo(folder).isWritable()) {
        m_prompter.ShowMessage(
            this, QStringLiteral("系统提示"),
            QStringLiteral("无法写入文件夹“%1”，请选择另一个。").arg(QDir::toNativeSeparators(folder)),
            MessageIcon::Warning);
        return;
    }
    // Choosing the default folder is stored as empty, the same as 默认文件夹.
    m_settings.folder = folder == ownFolder ? QString() : folder;
    ShowFolder();
}

void BackupSettingsDialog::Save()
{
    // The check box is read only here, at 确定.
    m_settings.automatic = m_automatic->isChecked();
    // On failure the dialog stays open with its choices, so the person can try again or cancel.
    if (!m_settings.Save(m_settingsIni)) {
        ReportFailure(m_prompter, this, QStringLiteral("设置没有保存。"),
                      QStringLiteral("原因：无法写入“%1”。").arg(QDir::toNativeSeparators(m_settingsIni)));
        return;
    }
    accept();
}
