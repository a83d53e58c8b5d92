#pragma once

#include "DbConnection.h"
#include "DbRecordset.h"
#include "FileServices.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A fresh directory per test, with helpers to make database files in it.
class DataTest : public ::testing::Test
{
protected:
    QString PathOf(const QString& name) const { return m_dir.filePath(name); }

    // A new empty database file of the given name.
    QString NewDatabase(const QString& name = QStringLiteral("test.mdb"))
    {
        const QString path = PathOf(name);
        EXPECT_TRUE(FileServices::CreateBlankDatabase(path));
        return path;
    }

    // Opens the file, runs the statements in order and closes it again; fails the test when one
    // of them is refused.
    void Run(const QString& path, const QStringList& statements, const QString& password = {})
    {
        DbConnection connection;
        ASSERT_TRUE(connection.OpenDatabaseFile(path, password, true)) << connection.LastErrorText().toStdString();
        for (const QString& statement : statements)
            ASSERT_TRUE(connection.Execute(statement))
                << statement.toStdString() << ": " << connection.LastErrorText().toStdString();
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

inline std::ostream& operator<<(std::ostream& out, const QString& text)
{
    return out << text.toStdString();
}
