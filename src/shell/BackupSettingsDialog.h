#pragma once

#include "BackupSettings.h"

#include <QDialog>

class Prompter;
class QCheckBox;
class QLineEdit;

// The dialog "自动备份设置": whether Lumora backs the data up by itself (at exit, and at a start that
// finds the latest backup older than a day), and into which folder, for example one on a USB stick.
// A folder inside the data folder is refused, but for its own backup folder: a restore replaces
// what is in the data folder, and a backup would take the archives in again. 确定 writes the
// settings into settings.ini.
class BackupSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    BackupSettingsDialog(Prompter& prompter, QString settingsIni, QString root, QWidget* parent = nullptr);

    // The button 选择…: a folder dialog, and the folder it gives checked.
    void ChooseFolder();
    // The button 确定.
    void Save();

private:
    void ShowFolder();

    Prompter& m_prompter;
    const QString m_settingsIni;
    const QString m_root;
    BackupSettings m_settings;
    QCheckBox* m_automatic = nullptr;
    QLineEdit* m_folder = nullptr;
};
