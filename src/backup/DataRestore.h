#pragma once

#include "BackupProgress.h"
#include "BackupSource.h"

#include <QDateTime>
#include <QString>

// Restoring a backup archive into the data folder, all or nothing. In order: the archive is
// opened and checked (BackupArchive: damaged, newer, unsafe archives are refused before anything
// is done); the data folder as it is is kept as a backup of its own; the archive's files are
// extracted, each checked against the manifest, into the restore's work folder beside the data;
// and RestoreJournal swaps them in. A failure at any step before the swap's commit leaves the data
// folder exactly as it was, with the reason. The backup folders (excluded
// from the source) are never replaced, and nothing of the archive is written into them.
//
// Call only while no connection holds a file of the data folder; the program must read the
// restored data afresh afterwards (Lumora restarts).
namespace DataRestore {

struct Request
{
    QString archive;
    // Empty: the whole data folder. Otherwise that semester alone: its folder under ePack, and its
    // rows of the semester list (学期信息 in term.mdb), both or neither.
    QString semester;
    BackupSource current; // the data folder as it is
    QString keptArchive; // where the data as it is is kept first
    QString programVersion;
    QDateTime now;
};

enum class Outcome
{
    Restored,
    NothingChanged, // refused or failed before the swap, or undone after: error says why
    Cancelled, // the progress answered false before the swap began; nothing changed
    // The swap failed and could not be undone either (error says both): the journal stays, and the
    // next start puts the data back as it was.
    LeftForNextStart,
};

Outcome Restore(const Request& request, const BackupProgress& progress, QString& error);

} // namespace DataRestore
