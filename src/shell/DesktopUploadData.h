#pragma once

#include "Result.h"
#include "UploadData.h"

struct Settings;
struct StoragePaths;

// What 上传到学校服务器 takes from this PC: every semester of the semester list with its records,
// classes, timetables and (for an administrator's upload) the permission tables of the groups
// that have accounts, and the lesson notes with the names of the resource files. Read through the
// desktop stores and readers only; nothing on this PC is changed, and a file that is not there
// is not made (it holds nothing to upload).
namespace DesktopUploadData {

Result<UploadData> Read(const StoragePaths& paths, const Settings& settings, bool withPermissions);

} // namespace DesktopUploadData
