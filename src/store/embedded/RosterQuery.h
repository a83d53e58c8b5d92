#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// The statement that reads the class roster from a semester's record database: 班级 and then the
// columns asked for of the student register, ordered by class and student number; only the shown
// class when one is given.
struct RosterQuery
{
    QString statement;
    QVariantList values;

    static RosterQuery For(const QStringList& columns, const QString& shownClass);
};
