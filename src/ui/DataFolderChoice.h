#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Prompter;

// Where an installed program keeps its data when neither --data-dir nor the environment names a
// folder: the user's data directory, or, for a teacher coming from the earlier Windows version,
// that version's program directory, chosen at the first start and remembered in a small file in
// the user's configuration directory. The Access files in a chosen folder are then converted at
// start as in any data folder.
class DataFolderChoice
{
public:
    // earlierFiles names, for a folder, the files of which any one marks it as the earlier
    // version's program directory. choiceFile is the file that remembers the chosen folder.
    DataFolderChoice(const QString& program, const QString& userDataDirectory, const QString& choiceFile,
                     std::function<QStringList(const QString& folder)> earlierFiles);

    // The data folder. Asks only at the first start (no folder chosen and no user data directory
    // yet) and when the chosen folder has gone; answers nothing when the person would rather stop
    // then. The user data directory it answers may not exist yet.
    std::optional<QString> Resolve(Prompter& prompter) const;

private:
    QString AskAtFirstStart(Prompter& prompter) const;
    // Why the folder cannot be the data folder; empty when it can.
    QString Unsuitable(const QString& folder) const;
    QString ChosenFolder() const;
    // An empty folder forgets the choice. Answers what went wrong, empty when it was kept.
    QString Remember(const QString& folder) const;

    QString m_program;
    QString m_userDataDirectory;
    QString m_choiceFile;
    std::function<QStringList(const QString& folder)> m_earlierFiles;
};
