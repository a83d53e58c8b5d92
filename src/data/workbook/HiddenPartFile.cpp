#include "HiddenPartFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

QString PartPrefix(const QFileInfo& target)
{
    return QStringLiteral(".%1.lumora-part-").arg(target.fileName());
}

} // namespace

HiddenPartFile::HiddenPartFile(const QString& targetPath)
    : m_targetPath(QFileInfo(targetPath).absoluteFilePath())
{
}

HiddenPartFile::~HiddenPartFile()
{
    // Silent: a part that cannot be removed is hidden and goes at the next export into the folder.
    if (!m_replaced && !m_partPath.isEmpty())
        QFile::remove(m_partPath);
}

bool HiddenPartFile::Create(QString& reason)
{
    RemoveStaleParts();
    const QFileInfo target(m_targetPath);
    QTemporaryFile part(target.absoluteDir().filePath(
        PartPrefix(target) + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX")));
    errno = 0;
    if (!part.open()) {
        reason = QStringLiteral("无法在文件夹“%1”中建立文件（%2）")
                     .arg(QDir::toNativeSeparators(target.absolutePath()), Cause(errno));
        return false;
    }
    part.setAutoRemove(false);
    m_partPath = part.fileName();
    return true;
}

bool HiddenPartFile::ReplaceTarget(QString& reason)
{
    // The part was made private; the workbook gets the permissions of the file it replaces, or the
    // usual ones.
    const QFileDevice::Permissions permissions = QFileInfo::exists(m_targetPath)
        ? QFile::permissions(m_targetPath)
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
            | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // Silent: the workbook is whole either way; only who else may read it differs.
    QFile::setPermissions(m_partPath, permissions);
    if (std::rename(QFile::encodeName(m_partPath).constData(), QFile::encodeName(m_targetPath).constData()) != 0) {
        reason = QStringLiteral("无法替换原文件（%1）").arg(Cause(errno));
        return false;
    }
    m_replaced = true;
    return true;
}

QString HiddenPartFile::Cause(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("磁盘空间不足");
    case EDQUOT:
        return QStringLiteral("超出了磁盘配额");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入这个位置的权限");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case ENOENT:
        return QStringLiteral("找不到这个位置");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EISDIR:
        return QStringLiteral("同名的文件夹已存在");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("文件正被其他程序使用");
    case EIO:
        return QStringLiteral("磁盘读写出错");
    case 0:
        return QStringLiteral("原因不明");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

void HiddenPartFile::RemoveStaleParts() const
{
    const QFileInfo target(m_targetPath);
    const QDir folder = target.absoluteDir();
    const QString prefix = PartPrefix(target);
    const QStringList parts = folder.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : parts) {
        // ".x.lumora-part-<pid>-XXXXXX": a part of a program still running may still be written.
        bool isNumber = false;
        const qint64 pid = name.mid(prefix.size()).section(u'-', 0, 0).toLongLong(&isNumber);
        if (isNumber && pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH))
            continue;
        // Silent: a stale part that cannot be removed stays hidden and harms nothing.
        QFile::remove(folder.filePath(name));
    }
}
