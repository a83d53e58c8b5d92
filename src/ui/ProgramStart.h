#pragma once

#include <QString>

class Prompter;
class QCoreApplication;
class QLockFile;
class QTranslator;

// What Lumora and Tavlo both check before their first window.
namespace ProgramStart {

// Whether there is a graphical display to show windows on. When there is none, says so on the
// standard error (with the command that starts the program on a virtual display) and answers
// false; call before the application object exists.
bool CheckDisplay(const char* program, const char* runScript);

// One program per data directory: two would undo each other's writes to the same files. Takes
// the lock (a file in the data directory); when another running program holds it, says so and
// answers false.
bool ClaimDataDirectory(QLockFile& lock, Prompter& prompter, const QString& program, const QString& root);

// Qt's own dialogs and buttons (the file dialogs, their questions and complaints) in the
// interface's language, Simplified Chinese, whatever the machine's locale. Answers the translator
// installed, owned by the application; nullptr when Qt's translations are not installed.
QTranslator* InstallQtTranslations(QCoreApplication& app);

} // namespace ProgramStart
