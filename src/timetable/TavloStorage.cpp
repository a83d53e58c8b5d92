/*
 * Fixes where Tavlo's data lives and gets it ready: the two timetable types and their parameter
 * tables, the database path under the data root, the author contact kept in settings.ini, and the
 * workbook name for an export.
 */
#include "TavloStorage.h"

#include "DataFolderTables.h"
#include "Settings.h"
#include "TimetableStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace TavloStorage {

QStringList TimetableTypes()
{
    return {QStringLiteral("个人课表"), QStringLiteral("班级课表")};
}

QString ParameterTable(const QString& type)
{
    // e.g. 个人课表 gives 个人课表参数.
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
    // The default is written only when the key is absent, and synced at once, so the file then
    // holds a key that can be edited.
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
    // An existing folder is kept and only a missing one is created; a failure here ends the
    // preparation, as the database can't be made without it.
    if (!QFileInfo(directory).isDir() && !QDir().mkpath(directory)) {
        failures << QStringLiteral("无法创建文件夹：") + QDir::toNativeSeparators(directory);
        return failures;
    }
    if (const Outcome created = DataFolderTables::CreateTavloDatabase(databasePath); !created) {
        failures << QStringLiteral("无法创建课表数据库：") + created.Error();
        return failures;
    }

    const struct
    {
        QString table;
        QStringList entries;
    } seeds[] = {
        {ParameterTable(QStringLiteral("个人课表")),
         {QStringLiteral("11班"), QStringLiteral("12班"), QStringLiteral("13班")}},
        {ParameterTable(QStringLiteral("班级课表")),
         {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")}},
    };
    // A failing table adds its error and the loop goes on, so both tables are tried.
    for (const auto& seed : seeds) {
        QString error;
        if (!TimetableStore::SeedParametersWhenEmpty(databasePath, seed.table, seed.entries, error))
            failures << error;
    }
    return failures;
}

QString ExportWorkbookPath(const QString& chosenName)
{
    // e.g. 周课表 becomes 周课表.xls, while a.XLSX stays as it is.
    if (chosenName.endsWith(u".xls", Qt::CaseInsensitive) || chosenName.endsWith(u".xlsx", Qt::CaseInsensitive))
        return chosenName;
    return chosenName + QStringLiteral(".xls");
}

} // namespace TavloStorage
