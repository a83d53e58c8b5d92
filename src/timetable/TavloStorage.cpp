#include "TavloStorage.h"

#include "DbSession.h"
#include "DbTool.h"
#include "Settings.h"
#include "TimetableStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace TavloStorage {

namespace {

bool CreateTables(const QString& databasePath, QStringList& failures)
{
    const QStringList statements = {
        QStringLiteral("create table 个人课表 (") + TimetableStore::ColumnDefinitions() + u')',
        QStringLiteral("create table 班级课表 (") + TimetableStore::ColumnDefinitions() + u')',
        QStringLiteral("create table 个人课表参数 (参数 TEXT)"),
        QStringLiteral("create table 班级课表参数 (参数 TEXT)"),
    };
    DbSession session(databasePath);
    if (!session.IsOpen()) {
        failures << QStringLiteral("无法打开新建的课表数据库：") + session.Opened().Error();
        return false;
    }
    bool created = true;
    for (const QString& statement : statements) {
        if (const Outcome ran = session.Run(statement); !ran) {
            failures << statement + QStringLiteral("：") + ran.Error();
            created = false;
        }
    }
    return created;
}

} // namespace

QStringList TimetableTypes()
{
    return {QStringLiteral("个人课表"), QStringLiteral("班级课表")};
}

QString ParameterTable(const QString& type)
{
    return type + QStringLiteral("参数");
}

QString DatabasePath(const QString& root)
{
    return QDir(root).filePath(QStringLiteral("timetable/tavlo.mdb"));
}

QString LoadAuthorContact(const QString& root)
{
    QSettings file(QDir(root).filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    const QString key = QStringLiteral("author/contact");
    if (!file.contains(key)) {
        file.setValue(key, Settings().authorContact);
        file.sync();
    }
    return file.value(key).toString();
}

QStringList Prepare(const QString& root)
{
    QStringList failures;
    const QString databasePath = DatabasePath(root);
    const QString directory = QFileInfo(databasePath).path();
    if (!QFileInfo(directory).isDir() && !QDir().mkpath(directory)) {
        failures << QStringLiteral("无法创建文件夹：") + QDir::toNativeSeparators(directory);
        return failures;
    }
    if (!QFileInfo::exists(databasePath)) {
        QString error;
        if (!DbTool().CreateDatabase(databasePath, QString(), error)) {
            failures << QStringLiteral("无法创建课表数据库：") + error;
            return failures;
        }
        CreateTables(databasePath, failures);
    }

    const struct
    {
        QString table;
        QStringList statements;
    } seeds[] = {
        {QStringLiteral("个人课表参数"),
         {QStringLiteral("insert into 个人课表参数 (参数) values ('11班')"),
          QStringLiteral("insert into 个人课表参数 (参数) values ('12班')"),
          QStringLiteral("insert into 个人课表参数(参数) values ('13班')")}},
        {QStringLiteral("班级课表参数"),
         {QStringLiteral("insert into 班级课表参数 (参数) values ('语文')"),
          QStringLiteral("insert into 班级课表参数 (参数) values ('数学')"),
          QStringLiteral("insert into 班级课表参数 (参数) values ('英语')")}},
    };
    for (const auto& seed : seeds) {
        QString error;
        if (!TimetableStore::SeedParametersWhenEmpty(databasePath, seed.table, seed.statements, error))
            failures << error;
    }
    return failures;
}

QString ExportWorkbookPath(const QString& chosenName)
{
    if (chosenName.endsWith(u".xls", Qt::CaseInsensitive) || chosenName.endsWith(u".xlsx", Qt::CaseInsensitive))
        return chosenName;
    return chosenName + QStringLiteral(".xls");
}

} // namespace TavloStorage
