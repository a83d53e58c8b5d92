#pragma once

#include <QString>
#include <QStringList>

class InstanceLock;
class Prompter;
class QCoreApplication;
class QTranslator;

// What Lumora and Tavlo both check before their first window.
namespace ProgramStart {

// What a program says of itself on --help and --version.
struct ProgramAbout
{
    QString command; // the executable's name: lumora, tavlo
    QString version;
    QString summary; // the line under the usage
    QString homeVariable; // the environment variable naming the data directory: LUMORA_HOME, TAVLO_HOME
    QString userDataDirectory; // where an installed program keeps its data
    QStringList hiddenFlags; // options for measuring and testing that the help leaves out
};

// --help and --version, answered on the standard output in the usual form. Called before the
// application object exists, so that they answer without a display. Answers true when one of them
// was given and the program should end.
bool AnswerInformationOptions(const QStringList& arguments, const ProgramAbout& about);

// Called once the application object has taken its own options (-platform and the like): an
// option the program does not know, or a word that is no option, is named on the standard error
// with a hint to --help, and the answer is false.
bool CheckOptions(const QStringList& arguments, const ProgramAbout& about);

// Whether there is a graphical display to show windows on. When there is none, says so on the
// standard error (with the command that starts the program on a virtual display) and answers
// false; call before the application object exists.
bool CheckDisplay(const char* program, const char* runCommand);

// Whether the executable runs from where the package installs programs. Its directory then is the
// system's, never a data directory, even for root, who could write there. Needs no application
// object.
bool RunsInstalled();

// The window icon of every window and the name the desktop knows the program by (its menu entry,
// which names the same icon): desktopId is the menu entry's name without ".desktop".
void SetDesktopIdentity(const QString& desktopId);

// Makes the data directory where it is missing and checks that files can be made in it; when not,
// says why (the program cannot keep anything there) and answers false.
bool PrepareDataDirectory(Prompter& prompter, const QString& program, const QString& root);

// One program per data directory: two would undo each other's writes to the same files. Takes
// the lock (a file in the data directory); when another running program holds it, or the lock
// cannot be taken, says so and answers false.
bool ClaimDataDirectory(InstanceLock& lock, Prompter& prompter, const QString& program, const QString& root);

// Qt's own dialogs and buttons (the file dialogs, their questions and complaints) in the
// interface's language, Simplified Chinese, whatever the machine's locale. Answers the translator
// installed, owned by the application; nullptr when Qt's translations are not installed.
QTranslator* InstallQtTranslations(QCoreApplication& app);

} // namespace ProgramStart
