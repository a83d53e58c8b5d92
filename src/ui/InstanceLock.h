#pragma once

#include <QString>

// Holds a data directory for the one program running on it: a lock file that the kernel lets go
// of when the program ends, in whatever way it ends.
//
// The file reads as Qt's QLockFile writes it, and is held by the same kind of kernel lock, so that
// a copy of the program that still takes its directory with QLockFile finds it taken, and the other
// way round. Unlike QLockFile it does not force the file onto the disk before the program goes
// on: on a busy disk that wait held up every start.
class InstanceLock
{
public:
    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Outcome
    {
        Locked,
        HeldElsewhere, // another program holds the directory
        Failed, // the file could not be made or locked; Error() says why
    };
    Outcome TryLock();
    // Lets go of the directory and removes the file; nothing when not held.
    void Unlock();
    QString Error() const { return m_error; }

private:
    QString m_path;
    QString m_error;
    int m_descriptor = -1;
};
