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

// Linux file systems allow a name of at most 255 bytes; Chinese characters take three each.
constexpr qsizetype kLongestNameBytes = 255;

// Why a directory could not be made or moved to path, as far as can be told afterwards.
QString WhyNotAt(const QString& path)
{
    for (const QString& part : QDir::cleanPath(path).split(u'/', Qt::SkipEmptyParts)) {
        if (part.toUtf8().size() > kLongestNameBytes)
            return QStringLiteral("名称“%1”超过了文件系统允许的长度").arg(part);
    }
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        return QStringLiteral("已经有一个同名的文件“%1”").arg(QDir::toNativeSeparators(path));
    return QStringLiteral("文件夹“%1”不能写入").arg(QDir::toNativeSeparators(info.absolutePath()));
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

bool RemoveInside(const QString& root, const QString& path, QString* error)
{
    if (!IsInside(root, path)) {
        SetError(error, QStringLiteral("“%1”不在教材目录之内").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    const QFileInfo info(path);
    bool removed = true;
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        removed = QFile::remove(path);
    else if (info.exists())
        removed = QDir(path).removeRecursively();
    if (!removed)
        SetError(error, QStringLiteral("“%1”没能全部删除，请检查其中文件的权限").arg(QDir::toNativeSeparators(path)));
    return removed;
}

bool MakeInside(const QString& root, const QString& path, QString* error)
{
    if (!IsInside(root, path)) {
        SetError(error, QStringLiteral("“%1”不在教材目录之内").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (FileServices::IsDirectory(path) || FileServices::CreateDirectoryPath(path))
        return true;
    SetError(error, QStringLiteral("无法建立目录“%1”：%2").arg(QDir::toNativeSeparators(path), WhyNotAt(path)));
    return false;
}

bool MoveInside(const QString& root, const QString& from, const QString& to, QString* error)
{
    if (!IsInside(root, from) || !IsInside(root, to)) {
        SetError(error, QStringLiteral("目录不在教材目录之内"));
        return false;
    }
    if (!QFileInfo(from).isDir()) {
        SetError(error, QStringLiteral("找不到目录“%1”").arg(QDir::toNativeSeparators(from)));
        return false;
    }
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
        SetError(error, QStringLiteral("“%1”已经存在").arg(QDir::toNativeSeparators(to)));
        return false;
    }
    if (QDir().rename(from, to))
        return true;
    SetError(error,
             QStringLiteral("无法把目录“%1”改名为“%2”：%3")
                 .arg(QDir::toNativeSeparators(from), QFileInfo(to).fileName(), WhyNotAt(to)));
    return false;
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
    // Silent: the file is in place either way; only that its owner may also write it is missing.
    QFile::setPermissions(target, QFile::permissions(source) | QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

} // namespace TextbookDirectories
