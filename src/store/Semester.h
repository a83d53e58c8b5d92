#pragma once

#include <QDate>
#include <QString>

// A semester as the catalog keeps it (a row of 学期信息).
struct Semester
{
    int classNumber = 0;
    QString name;
    QString teacher;
    QDate start;
    QDate end;
    int weeks = 0;

    bool operator==(const Semester&) const = default;
};
