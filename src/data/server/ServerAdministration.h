#pragma once

#include <QString>

class ServerConnection;

// What an administrator does on the school server: accounts, semesters, classes and who teaches
// which. Used by the administration tool and by the program's own windows. Each answers false
// with the reason in the connection's LastError(); the server refuses these to anyone but an
// administrator (an account of the group 管理员, or the technician's superuser).
namespace ServerAdministration {

// The account logs in as its own role; only the password's SCRAM verifier goes to the server.
bool CreateAccount(ServerConnection& connection, const QString& group, const QString& account, const QString& password,
                   const QString& lastLogin);
// An administrator sets anyone's password, an account its own.
bool SetPassword(ServerConnection& connection, const QString& account, const QString& password);
bool DeleteAccount(ServerConnection& connection, const QString& account);

// A semester of the given name, made when missing.
bool AddSemester(ServerConnection& connection, const QString& semester);
// A class of the semester and its grade (the grade of an existing class changes).
bool AddClass(ServerConnection& connection, const QString& semester, int classNumber, const QString& grade);
// The account teaches the class in that semester: it reaches the class's records.
bool AssignClass(ServerConnection& connection, const QString& account, const QString& semester, int classNumber);
// The account heads the grade in that semester: it reaches every class of the grade.
bool AssignGrade(ServerConnection& connection, const QString& account, const QString& semester, const QString& grade);

} // namespace ServerAdministration
