#include "InstanceLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// What QLockFile writes: process id, program name, host, machine and boot ids, a line each.
QByteArray LockFileContents()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n'
        + QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).fileName().toUtf8() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId()
        + '\n';
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

InstanceLock::InstanceLock(QString path)
    : m_path(std::move(path))
{
}

InstanceLock::~InstanceLock()
{
    Unlock();
}

InstanceLock::Outcome InstanceLock::TryLock()
{
    if (m_descriptor >= 0)
        return Outcome::Locked;
    const QByteArray name = QFile::encodeName(m_path);
    // The holder before may remove the file between our open and our lock: a lock on a file no
    // longer under that name holds nothing, so the name is opened again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int descriptor = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            m_error = SystemError(errno);
            return Outcome::Failed;
        }
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(descriptor);
            if (error == EWOULDBLOCK)
                return Outcome::HeldElsewhere;
            m_error = SystemError(error);
            return Outcome::Failed;
        }
        struct stat held = {};
        struct stat named = {};
        if (::fstat(descriptor, &held) != 0 || ::stat(name.constData(), &named) != 0 || held.st_ino != named.st_ino
            || held.st_dev != named.st_dev) {
            ::close(descriptor);
            continue;
        }
        // What a program that crashed left behind is written over.
        const QByteArray contents = LockFileContents();
        if (::ftruncate(descriptor, 0) != 0
            || ::write(descriptor, contents.constData(), static_cast<size_t>(contents.size())) != contents.size()) {
            m_error = SystemError(errno);
            ::unlink(name.constData());
            ::close(descriptor);
            return Outcome::Failed;
        }
        m_descriptor = descriptor;
        return Outcome::Locked;
    }
    m_error = QStringLiteral("锁文件一再被别的程序替换");
    return Outcome::Failed;
}

void InstanceLock::Unlock()
{
    if (m_descriptor < 0)
        return;
    // Removed while still held, so that no other program locks the file on its way out.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_descriptor);
    m_descriptor = -1;
}
