#include "Storage.h"

#include "AmountColumns.h"
#include "BuildDatabaseFile.h"
#include "DateText.h"
#include "DbConnection.h"
#include "DbRecordset.h"
#include "FileServices.h"
#include "GroupPermissionTables.h"
#include "PasswordHash.h"
#include "PermissionCheck.h"
#include "ProgramState.h"
#include "RecordKinds.h"
#include "SemesterStore.h"
#include "StudentTemplate.h"
#include "TimetableStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Storage {

namespace {

// Linux file systems allow a name of at most 255 bytes; Chinese characters take three each.
constexpr qsizetype kLongestNameBytes = 255;

void EnsureDirectory(const QString& path, QStringList& problems)
{
    if (FileServices::IsDirectory(path) || FileServices::CreateDirectoryPath(path))
        return;
    for (const QString& part : QDir::cleanPath(path).split(u'/', Qt::SkipEmptyParts)) {
        if (part.toUtf8().size() > kLongestNameBytes) {
            problems << QStringLiteral("无法建立目录“%1”：名称“%2”超过了文件系统允许的长度")
                            .arg(QDir::toNativeSeparators(path), part);
            return;
        }
    }
    problems << QStringLiteral("无法建立目录“%1”").arg(QDir::toNativeSeparators(path));
}

} // namespace

bool CreateDatabaseFile(const QString& path, const std::vector<Statement>& statements, const QString& password,
                        QString& error)
{
    if (QFile::exists(path))
        return true;
    const Outcome built = BuildDatabaseFile(path, password, [&](DbConnection& connection) -> Outcome {
        DbRecordset records;
        records.Bind(connection);
        for (const Statement& statement : statements) {
            records.Open(statement.first, statement.second);
            if (const QString reason = connection.LastErrorText(); !reason.isEmpty())
                return Failure {reason};
        }
        return {};
    });
    error = built.Error();
    return built.Ok();
}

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
    if (!CreateDatabaseFile(
            paths.termDatabase,
            {{QStringLiteral("create table 学期信息 (班级 INTEGER,学期名称 TEXT,班主任 TEXT,开始日期 DATE,"
                             "结束日期 DATE,周数 INTEGER)"),
              {}}},
            QString(), error))
        problems << error;

    EnsureDirectory(paths.customerDirectory, problems);
    if (!QFile::exists(paths.userDatabase)) {
        const QString stored = PasswordHash::Store(state.settings.initialAdministratorPassword);
        const std::vector<Statement> statements = {
            {QStringLiteral("create table 用户列表 (用户组 TEXT,用户名 TEXT,密码 TEXT,最后登录时间 TEXT)"), {}},
            {QStringLiteral("insert into 用户列表 values (?, ?, ?, ?)"),
             {QStringLiteral("管理员"), QStringLiteral("ADMIN"), stored, DateText::ListDateText(today)}},
        };
        if (stored.isEmpty())
            problems << QStringLiteral("无法计算初始管理员密码的保存形式");
        else if (!CreateDatabaseFile(paths.userDatabase, statements, state.settings.databasePassword, error))
            problems << error;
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
    state.user.semester = store;

    std::vector<Statement> recordTables;
    for (const RecordKind& kind : RecordKinds())
        recordTables.push_back({kind.CreateStatement(), {}});
    const std::vector<Statement> timetableTables = {
        {QStringLiteral("create table 个人课表 (") + TimetableStore::ColumnDefinitions() + u')', {}},
        {QStringLiteral("create table 班级课表 (") + TimetableStore::ColumnDefinitions() + u')', {}},
        {QStringLiteral("create table 参数设定 (参数 TEXT)"), {}},
    };
    const std::vector<Statement> permissionTables
        = {{QStringLiteral("create table 管理员 (") + PermissionTable::ColumnDefinitions() + u')', {}}};
    QString error;
    if (!CreateDatabaseFile(store.database, recordTables, QString(), error))
        problems << error;
    else if (const Outcome widened = AmountColumns::Widen(store.database); !widened)
        problems << widened.Error();
    if (!CreateDatabaseFile(store.timetableDatabase, timetableTables, QString(), error))
        problems << error;
    if (!CreateDatabaseFile(store.permissionDatabase, permissionTables, QString(), error))
        problems << error;
    else if (!GroupPermissionTables::GiveGroupsTheirTables(state.paths, state.settings, store,
                                                           PermissionTable::AllAllowedRows(), error))
        problems << error;
    return problems;
}

} // namespace Storage
