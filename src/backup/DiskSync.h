#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

// What a backup or a restore writes reaches the disk before the next step counts on it: a file's
// bytes before it is renamed into place, a folder's entries before a journal says they changed.
namespace DiskSync {

inline bool File(int descriptor)
{
    return ::fsync(descriptor) == 0;
}

inline bool Folder(const QString& path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

} // namespace DiskSync
