#pragma once

#include "PermissionMatrix.h"
#include "Semester.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One teacher's desktop data as 上传到学校服务器 carries it to the school server, read from the
// desktop files beforehand so that the person sees what goes before anything does.
//
// Records are the texts the record store shows (whole numbers, dates as 2015-3-7, amounts with
// two decimals), one per column of the kind in table order, in stored order; an empty text in a
// number, amount or date column is no value.
struct UploadData
{
    struct Timetable
    {
        QString name; // 个人课表, 班级课表
        QList<QStringList> rows;
    };
    struct SemesterData
    {
        Semester semester;
        QList<int> classes; // every class the semester and its records name
        QMap<QString, QList<QStringList>> records; // by kind
        QMap<QString, PermissionMatrix> permissions; // by group; only an administrator's upload has them
        QList<Timetable> timetables;
        QStringList parameters; // 参数设定, in entry order
    };
    struct Chapter
    {
        QString text;
        int parentIndex = -1; // the tree index of the parent, -1 for a top-level item
        int image = 0;
    };
    struct Textbook
    {
        QString name;
        QList<Chapter> chapters; // in tree order
    };
    struct Note
    {
        QString chapter;
        QString summary; // 内容简介
        QString reflection; // 教学反思
    };
    // A resource file stays on the teacher's PC; the server records its folder (relative to the
    // textbook folder) and its name.
    struct ResourceFile
    {
        QString folder;
        QString name;
    };

    QList<SemesterData> semesters;
    QList<Textbook> textbooks;
    QList<Note> notes;
    QList<ResourceFile> resourceFiles;
};
