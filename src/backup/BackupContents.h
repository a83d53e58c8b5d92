#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

class BackupArchive;

// What a backup holds, for the person to see before restoring it: when and by which version it
// was made, and for each semester the number of records of each kind, counted in the archive's
// copy of the semester's record database.
struct BackupContents
{
    struct Semester
    {
        QString name;
        // One count per record kind, in the order of RecordKinds(); -1 where the kind's table is
        // missing or the record database cannot be read.
        std::vector<int> recordCounts;
    };

    QDateTime created;
    QString programVersion;
    int fileCount = 0;
    qint64 byteCount = 0;
    std::vector<Semester> semesters;

    // Reads it from an opened archive; the record databases are extracted (and checked) into a
    // temporary folder of their own. Answers false with the reason when they cannot be.
    static bool Read(BackupArchive& archive, BackupContents& contents, QString& error);
};
