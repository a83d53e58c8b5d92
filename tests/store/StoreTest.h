/*
 * A gtest base fixture in which each test owns a QTemporaryDir, removed with the fixture.
 * NewDatabase makes a blank database file there and, when a password is given, sets it through a
 * first session without one. It then runs the statements through a second session opened with that
 * password. A failing statement is reported and the rest still run. The PrintTo overloads let
 * gtest print QString and QStringList values as text in failure messages.
 */
#pragma once

#include "DbRecordset.h"
#include "DbSession.h"
#include "FileServices.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// A fresh directory per test, with a database file made from statements.
class StoreTest : public ::testing::Test
{
protected:
    QString PathOf(const QString& name) const { return m_dir.filePath(name); }

    QString NewDatabase(const QString& name, const QStringList& statements, const QString& password = {})
    {
        const QString path = PathOf(name);
        EXPECT_TRUE(FileServices::CreateBlankDatabase(path));
        if (!password.isEmpty()) {
            DbSession session(path);
            EXPECT_TRUE(session.Connection().Execute(QStringLiteral("ALTER DATABASE PASSWORD '%1' []").arg(password)));
        }
        // Opened only after the password session above has closed, with the password just set.
        DbSession session(path, password);
        for (const QString& statement : statements) {
            const Outcome ran = session.Run(statement);
            EXPECT_TRUE(ran.Ok()) << statement.toStdString() << ": " << ran.Error().toStdString();
        }
        return path;
    }

    QTemporaryDir m_dir;
};

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '{' << texts.join(QStringLiteral(", ")).toStdString() << '}';
}
