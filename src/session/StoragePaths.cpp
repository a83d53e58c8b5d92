/*
 * Lays out the fixed paths under the data directory and decides where that directory is. Under
 * only joins strings and checks nothing on disk. ResolveDataDirectory takes the first that applies
 * of the command line, the environment, the executable's directory and the user's directory.
 */
#include "StoragePaths.h"

#include <QDir>
#include <QFileInfo>

StoragePaths StoragePaths::Under(const QString& root)
{
    StoragePaths paths;
    // cleanPath drops a trailing slash and any "." or ".." parts, so each joined path gets exactly
    // one separator.
    paths.root = QDir::cleanPath(root);
    const QString r = paths.root;
    paths.setIni = r + QStringLiteral("/set.ini");
    paths.settingsIni = r + QStringLiteral("/settings.ini");
    paths.simpleDirectory = r + QStringLiteral("/simple");
    paths.templateWorkbook = paths.simpleDirectory + QStringLiteral("/学生信息模板.xls");
    paths.ePackDirectory = r + QStringLiteral("/ePack");
    paths.databaseDirectory = r + QStringLiteral("/database");
    paths.termDatabase = paths.databaseDirectory + QStringLiteral("/term.mdb");
    paths.booksDatabase = paths.databaseDirectory + QStringLiteral("/books.mdb");
    paths.customerDirectory = r + QStringLiteral("/customer");
    paths.userDatabase = paths.customerDirectory + QStringLiteral("/user.mdb");
    paths.textbookDirectory = r + QStringLiteral("/textbook");
    paths.instanceLock = r + QStringLiteral("/lumora.lock");
    return paths;
}

QString StoragePaths::SemesterDirectory(const QString& semesterName) const
{
    // The name is joined unchecked, so it must already be a usable directory name.
    return ePackDirectory + u'/' + semesterName;
}

QString ResolveDataDirectory(const QStringList& arguments, const char* environmentVariable,
                             const QString& executableDirectory, const QString& userDataDirectory)
{
    // Starts at 1 to skip the program's own path. The first matching option wins.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A --data-dir with nothing after it is passed over, and the search goes on.
        if (argument == u"--data-dir" && i + 1 < arguments.size())
            return QDir(arguments[i + 1]).absolutePath();
        if (argument.startsWith(u"--data-dir="))
            return QDir(argument.mid(11)).absolutePath();
    }
    const QString fromEnvironment = qEnvironmentVariable(environmentVariable);
    if (!fromEnvironment.isEmpty())
        return QDir(fromEnvironment).absolutePath();
    const QFileInfo executable(executableDirectory);
    if (!executableDirectory.isEmpty() && executable.isDir() && executable.isWritable())
        return QDir(executableDirectory).absolutePath();
    // Returned as given, not made absolute.
    return userDataDirectory;
}
