#pragma once

#include <QString>

// What the start remembers from one run to the next, kept in settings.ini beside the program's
// settings: the name the last login was made with and where (本机 or 学校服务器), the semester
// each user entered last, and whether that semester is entered straight after the login.
//
// A choice that cannot be written costs the person one choice at the next start and nothing
// else: the writers answer nothing.
class StartMemory
{
public:
    explicit StartMemory(QString settingsPath);

    // The account name as typed at the last successful login; empty before the first.
    QString LastUserName() const;
    void RememberUserName(const QString& name);

    // The semester the user entered last; empty when none was. Names are compared as the
    // accounts compare them: "admin" and "ADMIN" are one user.
    QString LastSemester(const QString& userName) const;
    void RememberSemester(const QString& userName, const QString& semester);

    // Whether the last successful login chose 学校服务器 rather than 本机.
    bool LastLoginOnServer() const;
    void RememberLoginOnServer(bool onServer);

    // Whether the login goes straight into the user's last semester; on unless turned off.
    bool EntersLastSemester() const;
    void SetEntersLastSemester(bool enters);

private:
    QString m_settingsPath;
};
