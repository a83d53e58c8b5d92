#pragma once

#include "ServerAddress.h"

#include <QString>

// The program's settings, kept in R/settings.ini and written there with their defaults when
// missing, so that they can be changed without rebuilding the program. A new settings.ini is
// readable by its owner only: it holds the key of user.mdb and the first administrator password.
struct Settings
{
    QString databasePassword = QStringLiteral("wqx"); // the key of user.mdb
    QString initialAdministratorPassword = QStringLiteral("KVOTE"); // of the account seeded into a new user.mdb
    QString feedbackGroup = QStringLiteral("800100200"); // the feedback group named in the welcome line
    QString authorContact = QStringLiteral("800100200"); // named by Tavlo's about box
    ServerAddress server; // the school server, for the login's 学校服务器 mode ([server])

    // Reads the file; missing keys take their defaults and are written back.
    static Settings Load(const QString& path);
};

// set.ini: one key, 新手上路 in section 设定. Files of the earlier Windows version are GBK;
// ours are UTF-8.
namespace GuideFile {

// Writes 新手上路=真 when the file does not exist. Answers no when it cannot be written.
bool EnsureExists(const QString& path);
// Guide mode is on for every value but "假", a missing key or file included.
bool ReadGuideMode(const QString& path);

} // namespace GuideFile
