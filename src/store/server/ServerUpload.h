#pragma once

#include "Result.h"
#include "UploadData.h"

#include <QString>
#include <QStringList>

#include <functional>

class ServerConnection;

// 上传到学校服务器: a teacher's desktop data written into the school server as the teacher's own
// account, all or nothing. Every value is bound; names enter statements only as quoted identifiers
// of the table of record kinds.
namespace ServerUpload {

// Called as rows are written (first with 0, last with done == total), with the rows written and
// the rows in all; answering false cancels the upload, which then writes nothing.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// What a cancelled upload answers.
inline const QString kCancelled = QStringLiteral("上传已取消");

// The semesters of the data that the server has already: an upload joins them with its classes.
Result<QStringList> SemestersOnServer(ServerConnection& connection, const UploadData& data);
// Why semesters of the data cannot be uploaded, a sentence for each: a class someone else holds
// on the server, or one the server has records of already (records of a class are never merged).
Result<QStringList> Conflicts(ServerConnection& connection, const UploadData& data);
// Whether the account keeps lesson notes on the server already.
Result<bool> HasLessonNotes(ServerConnection& connection);

// What the data holds: a line per semester with the count of each kind of record it has (saying
// which of them join a semester of the server, named in joined), and one for the lesson notes.
QStringList Summary(const UploadData& data, const QStringList& joined = {});

// Writes the data in one transaction: each semester made with its classes (assigned to the
// account), or joined when the server has it, then its records, timetables and permission tables
// (a joined semester keeps the server's), then the lesson notes. A conflict of a class, or any row
// the server refuses, leaves the server as it was; the reason names where it happened. So does a
// cancel, whose reason is kCancelled.
Outcome Write(ServerConnection& connection, const UploadData& data, const Progress& progress = {});

} // namespace ServerUpload
