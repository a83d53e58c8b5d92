/*
 * Creates and checks the program's files on disk: the shared directories and databases before the
 * login, a semester's directories and databases, owner-only modes for the secret files, and the
 * database list that LegacyConversion gets. Each step adds its reason to a list of problems
 * instead of stopping, so the steps after a failure still run and the caller sees every reason at
 * once.
 */
#include "Storage.h"

#include "AmountColumns.h"
#include "DataFolderTables.h"
#include "FileServices.h"
#include "GroupPermissionTables.h"
#include "GroupTablesOf.h"
#include "PasswordHash.h"
#include "PermissionTable.h"
#include "ProgramState.h"
#include "SemesterStore.h"
#include "StudentTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Storage {

namespace {

// Linux file systems allow a name of at most 255 bytes; Chinese characters take three each.
constexpr qsizetype kLongestNameBytes = 255;

// Adds at most one reason and never stops the caller. It adds nothing for a directory that exists
// or could be created. Otherwise it names the first path part that is too long for the file
// system, or else gives a general reason.
void EnsureDirectory(const QString& path, QStringList& problems)
{
    if (FileServices::IsDirectory(path) || FileServices::CreateDirectoryPath(path))
        return;
    for (const QString& part : QDir::cleanPath(path).split(u'/', Qt::SkipEmptyParts)) {
        // Bytes count, not characters: a part of 85 Chinese characters is 255 bytes and passes,
        // while one of 86 is 258 bytes and is named.
        if (part.toUtf8().size() > kLongestNameBytes) {
            problems << QStringLiteral("无法建立目录“%1”：名称“%2”超过了文件系统允许的长度")
                            .arg(QDir::toNativeSeparators(path), part);
            return;
        }
    }
    problems << QStringLiteral("无法建立目录“%1”").arg(QDir::toNativeSeparators(path));
}

} // namespace

// The three shared files come first, then three for every directory under ePack in name order,
// whether or not it holds files; only user.mdb has a key, the rest an empty one.
QList<LegacyConversion::DatabaseFile> DatabaseFiles(const StoragePaths& paths, const Settings& settings)
{
    QList<LegacyConversion::DatabaseFile> files = {
        {paths.termDatabase, QString()},
        {paths.booksDatabase, QString()},
        {paths.userDatabase, settings.databasePassword},
    };
    const QStringList semesters = QDir(paths.ePackDirectory).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& semester : semesters) {
        const SemesterStore store = SemesterStore::InDirectory(paths.SemesterDirectory(semester));
        for (const QString& path : {store.database, store.timetableDatabase, store.permissionDatabase})
            files.append({path, QString()});
    }
    return files;
}

QStringList PrepareStorage(ProgramState& state, const QDate& today)
{
    const StoragePaths& paths = state.paths;
    QStringList problems;
    EnsureDirectory(paths.root, problems);
    if (!GuideFile::EnsureExists(paths.setIni))
        problems << QStringLiteral("无法写入“%1”").arg(paths.setIni);
    state.user.guideMode = GuideFile::ReadGuideMode(paths.setIni);

    EnsureDirectory(paths.simpleDirectory, problems);
    QString error;
    if (!WriteStudentTemplate(paths.templateWorkbook, error))
        problems << error;
    EnsureDirectory(paths.ePackDirectory, problems);

    EnsureDirectory(paths.databaseDirectory, problems);
    if (const Outcome created = DataFolderTables::CreateTermDatabase(paths.termDatabase); !created)
        problems << created.Error();

    EnsureDirectory(paths.customerDirectory, problems);
    // Only a missing user.mdb is made, so existing accounts stay as they are; an empty hash leaves
    // it unmade and logs the reason instead.
    if (!QFile::exists(paths.userDatabase)) {
        const QString stored = PasswordHash::Store(state.settings.initialAdministratorPassword);
        if (stored.isEmpty())
            problems << QStringLiteral("无法计算初始管理员密码的保存形式");
        else if (const Outcome created = DataFolderTables::CreateUserDatabase(
                     paths.userDatabase, state.settings.databasePassword, stored, today);
                 !created)
            problems << created.Error();
    }
    return problems;
}

QStringList RestrictSecretFiles(const StoragePaths& paths)
{
    QStringList secrets = {paths.settingsIni, paths.userDatabase};
    // The earlier version's user.mdb, kept as it was when it was converted, holds its passwords in
    // plain text; so may each numbered copy beside it.
    const QFileInfo backup(LegacyConversion::BackupDirectory(paths.root) + u'/'
                           + QDir(paths.root).relativeFilePath(paths.userDatabase));
    const QDir backups = backup.dir();
    // The filters take the backup's own name and its numbered copies, files only: for user.mdb
    // they match user.mdb and user (2).mdb alike. A missing backup directory yields none.
    for (const QString& name : backups.entryList(
             {backup.fileName(), backup.completeBaseName() + QStringLiteral(" (*).") + backup.suffix()}, QDir::Files))
        secrets << backups.filePath(name);
    QStringList problems;
    for (const QString& path : secrets) {
        QString error;
        if (!FileServices::RestrictToOwner(path, &error))
            problems << error;
    }
    return problems;
}

QStringList PrepareSemester(ProgramState& state, const QString& directory)
{
    QStringList problems;
    EnsureDirectory(directory + QStringLiteral("/database"), problems);
    SemesterStore store = SemesterStore::InDirectory(directory);
    EnsureDirectory(store.classMeetingDirectory, problems);
    // The semester is made current before the tables are built, because GroupTablesOf reads state.
    // It stays set even when problems follow; SemesterEntry::Enter then puts the previous semester
    // back.
    state.user.semester = store;

    // Widening runs only on a record database that is in place; the group tables likewise wait for
    // permission.mdb to be in place.
    if (const Outcome created = DataFolderTables::CreateRecordDatabase(store.database); !created)
        problems << created.Error();
    else if (const Outcome widened = AmountColumns::Widen(store.database); !widened)
        problems << widened.Error();
    if (const Outcome created = DataFolderTables::CreateTimetableDatabase(store.timetableDatabase); !created)
        problems << created.Error();
    QString error;
    if (const Outcome created = DataFolderTables::CreatePermissionDatabase(store.permissionDatabase); !created)
        problems << created.Error();
    else if (!GroupPermissionTables::GiveGroupsTheirTables(GroupTablesOf(state, store),
                                                           PermissionTable::AllAllowedRows(), error))
        problems << error;
    return problems;
}

} // namespace Storage
