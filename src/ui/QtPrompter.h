#pragma once

#include "Prompter.h"

// The program's Prompter: Qt's message boxes, input box and file dialogs, with Chinese buttons.
//
// RevealFile asks the desktop's file manager over D-Bus (org.freedesktop.FileManager1.ShowItems)
// without waiting for its answer; when there is no session bus or the call fails, it opens the
// containing folder instead.
class QtPrompter : public Prompter
{
public:
    // busConnection names the D-Bus connection RevealFile uses (one made with
    // QDBusConnection::connectToBus); empty means the session bus. Tests give their own bus so
    // that no desktop is touched.
    explicit QtPrompter(const QString& busConnection = {});

    void ShowMessage(QWidget* parent, const QString& title, const QString& text, MessageIcon icon) override;
    bool AskOkCancel(QWidget* parent, const QString& title, const QString& text, MessageIcon icon) override;
    std::optional<int> AskChoice(QWidget* parent, const QString& title, const QString& text,
                                 const QStringList& choices) override;
    SaveAnswer AskSaveChanges(QWidget* parent, const QString& title, const QString& text) override;
    std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& prompt,
                                   const QString& initialText) override;
    std::optional<QString> AskOpenFile(QWidget* parent, const QString& title, const QString& directory,
                                       const QStringList& filters) override;
    std::optional<QString> AskSaveFile(QWidget* parent, const QString& title, const QString& directory,
                                       const QStringList& filters) override;
    std::optional<QString> AskDirectory(QWidget* parent, const QString& title, const QString& directory) override;
    std::unique_ptr<ProgressMonitor> BeginProgress(QWidget* parent, const QString& title,
                                                   const QString& label) override;
    void RevealFile(QWidget* parent, const QString& path) override;

private:
    QString m_busConnection;
};
