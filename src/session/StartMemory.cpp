/*
 * Reads and writes the start's remembered choices in an INI file. Each call opens a fresh
 * QSettings, so every read comes from the file and every write reaches it when that object is
 * destroyed; nothing is cached between calls.
 */
#include "StartMemory.h"

#include <QSettings>

namespace {

const QString kUserNameKey = QStringLiteral("start/lastUserName");
const QString kOnServerKey = QStringLiteral("start/loginOnServer");
const QString kEntersKey = QStringLiteral("start/entersLastSemester");

// A user name may hold "/" or "\", which the settings file reads as a path of groups: the key is
// made of the name's bytes instead.
QString SemesterKey(const QString& userName)
{
    // Case folding makes "Ab" and "ab" one key, and hex limits the key to 0-9 and a-f. Example:
    // "Ab" becomes lastSemester/6162.
    return QStringLiteral("lastSemester/") + QString::fromLatin1(userName.toCaseFolded().toUtf8().toHex());
}

} // namespace

StartMemory::StartMemory(QString settingsPath)
    : m_settingsPath(std::move(settingsPath))
{
}

QString StartMemory::LastUserName() const
{
    return QSettings(m_settingsPath, QSettings::IniFormat).value(kUserNameKey).toString();
}

void StartMemory::RememberUserName(const QString& name)
{
    QSettings(m_settingsPath, QSettings::IniFormat).setValue(kUserNameKey, name);
}

QString StartMemory::LastSemester(const QString& userName) const
{
    return QSettings(m_settingsPath, QSettings::IniFormat).value(SemesterKey(userName)).toString();
}

void StartMemory::RememberSemester(const QString& userName, const QString& semester)
{
    QSettings(m_settingsPath, QSettings::IniFormat).setValue(SemesterKey(userName), semester);
}

bool StartMemory::LastLoginOnServer() const
{
    // False until a login place has been remembered.
    return QSettings(m_settingsPath, QSettings::IniFormat).value(kOnServerKey, false).toBool();
}

void StartMemory::RememberLoginOnServer(bool onServer)
{
    QSettings(m_settingsPath, QSettings::IniFormat).setValue(kOnServerKey, onServer);
}

bool StartMemory::EntersLastSemester() const
{
    // True while the key is absent; in this file only SetEntersLastSemester writes it.
    return QSettings(m_settingsPath, QSettings::IniFormat).value(kEntersKey, true).toBool();
}

void StartMemory::SetEntersLastSemester(bool enters)
{
    QSettings(m_settingsPath, QSettings::IniFormat).setValue(kEntersKey, enters);
}
