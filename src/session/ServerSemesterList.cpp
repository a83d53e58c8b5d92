/*
 * Answers the semester window from the school server's list, fetched anew on every call. Adding a
 * semester is always refused.
 */
#include "ServerSemesterList.h"

#include "ServerLogin.h"

ServerSemesterList::ServerSemesterList(ServerConnection& connection)
    : m_connection(connection)
{
}

Result<QList<Semester>> ServerSemesterList::Semesters()
{
    return ServerLogin::Semesters(m_connection);
}

Result<bool> ServerSemesterList::Exists(const QString& name)
{
    const Result<QList<Semester>> semesters = Semesters();
    // A failed fetch is passed on as a failure, not answered as "no".
    if (!semesters)
        return Failure {semesters.Error()};
    for (const Semester& semester : *semesters) {
        if (semester.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Outcome ServerSemesterList::Add(const Semester& semester)
{
    // Refuses every time, naming the semester and the two ways a server semester comes to be.
    return Failure {QStringLiteral("学校服务器上的学期“%1”没有建立：学校服务器上的学期由管理员建立，"
                                   "或由老师用本机模式的“文件 → 上传到学校服务器”带上去。")
                        .arg(semester.name)};
}
