#pragma once

#include "ProgramState.h"
#include "ServerAddress.h"
#include "ServerTestSupport.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A teacher's data folder on this PC, made through the program's own preparation and stores, for
// the tests of the school server's client side: two semesters with records (a name with quotes,
// an amount with 角 and 分), timetables, a permission table, lesson notes and a resource file.
class SchoolServerDesktop
{
public:
    static inline const QString kFirst = QStringLiteral("2024-2025第二学期");
    static inline const QString kSecond = QStringLiteral("初一(3)班'实验'学期");
    static inline const QString kQuotedName = QStringLiteral("王\"小'明");
    static inline const QString kTextbook = QStringLiteral("人教版'语文'");

    // The data folder, with the server's address in the settings; false with the reason.
    bool Build(const ServerAddress& server, QString& error);
    ProgramState& State() { return *m_state; }
    QString Root() const { return m_dir.path(); }
    // Every file of the folder and its SHA-256.
    QMap<QString, QByteArray> Files() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ProgramState> m_state;
};

// The school of ServerTest with its people, beside a teacher's data folder on this PC that names
// the school's server.
class SchoolServerDesktopTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        People();
        QString error;
        ASSERT_TRUE(m_desktop.Build(Address(), error)) << error;
    }

    SchoolServerDesktop m_desktop;
};
