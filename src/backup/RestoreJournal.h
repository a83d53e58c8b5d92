#pragma once

#include "BackupProgress.h"

#include <QString>

#include <vector>

// How a restore puts the restored data in place so that being cut off at any point (the program
// killed, the power gone) leaves either the data as it was or the restored data, each complete.
//
// The restored files are built in the work folder inside the data folder (same file system), under
// restored/. The journal (journal.json there) then lists the items to exchange: paths relative to
// the data folder, each with whether it exists now and whether the restore brings it. Swap renames
// each current item into replaced/ and the restored one into its place; renames are atomic, so at
// every moment each item is in one of a few states the journal tells apart. Once all are in place
// the journal says so (the commit point, itself one rename); before it, RollBack puts every
// current item back, after it CleanUp removes what was replaced. The next start calls
// FinishInterrupted, which does whichever of the two is due.
class RestoreJournal
{
public:
    struct Item
    {
        QString path;
        bool current = false; // the data folder has it now
        bool restored = false; // the restore brings it
    };

    enum class State
    {
        None, // no restore under way
        Preparing, // restored/ being built; no journal yet: the data is untouched
        Swapping,
        Committed,
    };

    // What the next start found of a restore and did about it.
    enum class Recovery
    {
        Nothing,
        Undone, // the data is as it was before the restore
        Finished, // the restored data is in place
    };

    explicit RestoreJournal(QString root);

    QString WorkFolder() const;
    QString RestoredFolder() const; // where the restored items are built
    QString ReplacedFolder() const;

    // Reads the journal; State::None when there is no work folder. Answers false when the journal
    // is there but cannot be read.
    bool Read(State& state, QString& error);
    // Writes the journal as one rename, synced to the disk.
    bool Write(State state, QString& error);

    std::vector<Item>& Items() { return m_items; }

    // Exchanges the items; reports each rename as a step. Stops at the first rename that fails.
    bool Swap(const BackupProgress& progress, QString& error);
    // Puts back every item Swap moved, from whatever point it reached, and removes the work folder.
    bool RollBack(QString& error);
    // Removes what was replaced and the work folder: after the commit.
    bool CleanUp(const BackupProgress& progress, QString& error);

    // At start, before anything reads the data folder: undoes a restore cut off before its commit
    // and finishes one cut off after it. Answers false with the reason when that cannot be done;
    // the data folder is then not to be used, and the next start tries again.
    static bool FinishInterrupted(const QString& root, Recovery& recovery, QString& error);

private:
    QString JournalPath() const;

    QString m_root;
    std::vector<Item> m_items;
};
