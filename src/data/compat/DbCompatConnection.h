#pragma once

#include "DbConnection.h"

#include <QString>

// Which of a connection's two waiting times is meant.
enum class TimeoutOf
{
    Connecting,
    Commands,
};

// The older connection surface that the programs no longer call but the code written against it
// still uses: the access mode, the waiting times, the provider's name, opening a workbook and the
// file asked for. Shares the connection it is made from.
class DbCompatConnection : public DbConnection
{
public:
    DbCompatConnection() = default;
    explicit DbCompatConnection(const DbConnection& connection);

    // Also remembers the path for FilePath, whether or not it opens.
    [[nodiscard]] bool OpenDatabaseFile(const QString& filePath, const QString& password, bool withPassword);
    // Workbooks are read and written by the workbook module, never through a connection:
    // this answers no with a LastErrorText saying so.
    [[nodiscard]] bool OpenSpreadsheet(const QString& filePath);
    // The file last asked for, or the open file of the connection this was made from.
    QString FilePath() const;

    int Mode() const;
    // The mode can be set only while the connection is closed.
    [[nodiscard]] bool SetMode(int mode);
    int Timeout(TimeoutOf which) const;
    [[nodiscard]] bool SetTimeout(int seconds, TimeoutOf which);
    QString ProviderName() const;

private:
    QString m_filePath;
};
