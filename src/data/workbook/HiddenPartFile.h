#pragma once

#include <QString>

// Where a workbook is written before it is whole: a hidden file in the target's own folder
// (".学生.xlsx.lumora-part-<process>-XXXXXX"), renamed over the target only once it is complete.
// An export that is killed midway so leaves no partial file that looks like the workbook; the
// hidden parts of programs that are no longer running are removed at the next export into that
// folder. The part is removed when this goes, unless it became the target.
class HiddenPartFile
{
public:
    explicit HiddenPartFile(const QString& targetPath);
    ~HiddenPartFile();
    HiddenPartFile(const HiddenPartFile&) = delete;
    HiddenPartFile& operator=(const HiddenPartFile&) = delete;

    // Makes the empty part; on failure reason says why, in the words shown to the person.
    bool Create(QString& reason);
    QString Path() const { return m_partPath; }
    // Puts the part in place of the target, with the target's permissions (or the usual ones).
    bool ReplaceTarget(QString& reason);

    // The cause of a failed file operation (errno) in Chinese, for the common ones; else the
    // system's own words.
    static QString Cause(int error);

private:
    void RemoveStaleParts() const;

    QString m_targetPath;
    QString m_partPath;
    bool m_replaced = false;
};
