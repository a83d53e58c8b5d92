#pragma once

#include "ServerAddress.h"
#include "ServerConnection.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

// A fresh school database per test on the server that scripts/school-server.sh started (its
// folder in LUMORA_TEST_SERVER), at the current schema version unless a test says otherwise, and
// removed with its roles afterwards.
//
// The school of every test: semester "2025第一学期" with classes 1 and 2 (grade 高一) and 3
// (grade 高二); once People() has run, the accounts 一班老师 (teaches class 1), 二班老师 (class
// 2), 高一组长 (heads grade 高一) and 校长 (管理员), all with the password kPassword.
class ServerTest : public ::testing::Test
{
protected:
    static inline const QString kSemester = QStringLiteral("2025第一学期");
    static inline const QString kPassword = QStringLiteral("Kennwort-1");

    void SetUp() override;
    void TearDown() override;
    // Override to keep the new database empty (no schema).
    virtual bool Upgrades() const { return true; }

    // The address of the test database over TCP, TLS checked.
    ServerAddress Address() const;
    // The superuser on the test database, over the socket.
    ServerConnection& Admin() { return *m_admin; }
    std::unique_ptr<ServerConnection> Superuser(const QString& database) const;
    // An account's own connection; fails the test when it cannot log in.
    std::unique_ptr<ServerConnection> Login(const QString& account, const QString& password = kPassword);
    // The semester, the classes and the accounts described above.
    void People();
    // One attendance record (考勤管理) written as the superuser; its id.
    qint64 AddAttendance(int classNumber, const QString& name);
    // Runs a statement as the superuser; fails the test when it is refused.
    void Run(const QString& text, const QVariantList& values = {});
    // The value of the first column of the first row, as the superuser.
    QVariant Scalar(const QString& text, const QVariantList& values = {});

    QString m_database;
    std::unique_ptr<ServerConnection> m_admin;

private:
    static QString Folder();
};

// Prints QStrings in failures.
inline std::ostream& operator<<(std::ostream& out, const QString& text)
{
    return out << text.toStdString();
}
