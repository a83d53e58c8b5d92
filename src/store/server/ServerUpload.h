#pragma once

#include "Result.h"
#include "UploadData.h"

#include <QString>
#include <QStringList>

class ServerConnection;

// 上传到学校服务器: a teacher's desktop data written into the school server as the teacher's own
// account, all or nothing. Every value is bound; names enter statements only as quoted identifiers
// of the table of record kinds.
namespace ServerUpload {

// The semesters of the data that the server has already (an upload never merges into one).
Result<QStringList> SemestersOnServer(ServerConnection& connection, const UploadData& data);
// Whether the account keeps lesson notes on the server already.
Result<bool> HasLessonNotes(ServerConnection& connection);

// What the data holds: a line per semester with the count of each kind of record it has, and one
// for the lesson notes.
QStringList Summary(const UploadData& data);

// Writes the data in one transaction: each semester made with its classes (assigned to the
// account), then its records, timetables and permission tables, then the lesson notes. A semester
// the server has already, or any row it refuses, leaves the server as it was; the reason names
// where it happened.
Outcome Write(ServerConnection& connection, const UploadData& data);

} // namespace ServerUpload
