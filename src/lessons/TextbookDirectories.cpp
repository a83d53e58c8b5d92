#include "TextbookDirectories.h"

#include "FileServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TextbookDirectories {

namespace {

bool IsBelow(const QString& root, const QString& path)
{
    return !root.isEmpty() && path.startsWith(root + u'/') && path.size() > root.size() + 1;
}

// The path with its existing part resolved through the file system: the nearest existing
// ancestor is made canonical and the missing rest appended.
QString Resolved(const QString& path)
{
    QString existing = path;
    QString rest;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash <= 0)
            return path;
        rest = existing.mid(slash) + rest;
        existing = existing.left(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical + rest;
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

bool IsInside(const QString& root, const QString& path)
{
    if (root.isEmpty() || path.isEmpty())
        return false;
    const QString cleanRoot = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    const QString cleanPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!IsBelow(cleanRoot, cleanPath))
        return false;
    // A link is judged by where it stands, not where it leads: it is removed, never followed.
    const QFileInfo info(cleanPath);
    const QString parentResolved = Resolved(info.absolutePath());
    const QString resolved = info.isSymLink() ? parentResolved + u'/' + info.fileName() : Resolved(cleanPath);
    return IsBelow(Resolved(cleanRoot), resolved);
}

bool RemoveInside(const QString& root, const QString& path)
{
    if (!IsInside(root, path))
        return false;
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QFile::remove(path);
    if (!info.exists())
        return true;
    return QDir(path).removeRecursively();
}

bool MoveInside(const QString& root, const QString& from, const QString& to)
{
    if (!IsInside(root, from) || !IsInside(root, to))
        return false;
    if (!QFileInfo(from).isDir() || QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return false;
    return QDir().rename(from, to);
}

bool ImportFile(const QString& root, const QString& source, const QString& directory, QString* error)
{
    const QFileInfo sourceInfo(source);
    const QString target = directory + u'/' + sourceInfo.fileName();
    if (!IsInside(root, directory) || !IsInside(root, target)) {
        SetError(error, QStringLiteral("目标目录不在教材目录之内"));
        return false;
    }
    if (!sourceInfo.isFile()) {
        SetError(error, QStringLiteral("找不到文件“%1”").arg(source));
        return false;
    }
    if (!FileServices::CreateDirectoryPath(directory)) {
        SetError(error, QStringLiteral("无法建立目录“%1”").arg(directory));
        return false;
    }
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() && targetInfo.canonicalFilePath() == sourceInfo.canonicalFilePath())
        return true; // already in place
    // Copied beside the target first, so that a failed copy leaves the old file as it was.
    if (!FileServices::CopyFileReplacing(source, target, error))
        return false;
    QFile::setPermissions(target, QFile::permissions(source) | QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

} // namespace TextbookDirectories
