#pragma once

#include "BackupProgress.h"
#include "BackupSource.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The automatic backups in one folder: named after the time they were made
// (自动备份-2026-03-07-183000.zip), made at exit and at a start that finds the latest older than a
// day, and thinned so that the latest of each of the last 10 days that have one, and the latest of
// each of the last 6 months that have one, are kept. Other archives in the folder (made from the
// menu, or kept before a restore) are never touched.
class AutomaticBackups
{
public:
    static constexpr int kDaysKept = 10;
    static constexpr int kMonthsKept = 6;

    explicit AutomaticBackups(QString folder);

    static QString FileNameAt(const QDateTime& time);

    // The times of the automatic backups in the folder, the latest first.
    std::vector<QDateTime> Times() const;
    // Whether there is none, or the latest was made a day or more before now.
    bool IsDue(const QDateTime& now) const;

    // Writes a new automatic backup (verified as every backup is), and only then removes those the
    // keeping rule no longer keeps. The folder must exist (a USB stick that is not plugged in is
    // said so). Answers false with the reason when the backup was not made; what could not be
    // removed afterwards is named in notRemoved.
    bool Run(const BackupSource& source, const QString& programVersion, const QDateTime& now,
             const BackupProgress& progress, QString& error, QStringList& notRemoved);

    // Of times (any order), those the keeping rule keeps.
    static std::vector<QDateTime> Kept(std::vector<QDateTime> times);

private:
    QString m_folder;
};
