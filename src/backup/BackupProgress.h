#pragma once

#include <QtGlobal>

#include <functional>

// The steps of a backup and of a restore, in the order they come.
enum class BackupStep
{
    Copying, // the data folder's files into the archive
    Verifying, // the archive read back and its checksums compared
    Extracting, // the archive's files into the folder beside the data
    Swapping, // the restored folders and files renamed into place
    CleaningUp, // what the restore replaced, removed
};

// Where a long backup or restore is: done of total within its step (bytes, or renames while
// swapping). Answers false when the person cancelled; a restore ignores that once it is swapping.
using BackupProgress = std::function<bool(BackupStep step, qint64 done, qint64 total)>;
