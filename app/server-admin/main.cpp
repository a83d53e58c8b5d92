// lumora-server-admin: the technician's tool for a school's database on PostgreSQL. It creates and
// upgrades the schema and sets up accounts and classes; it connects with a libpq connection string
// of the technician's (a superuser, usually over the server's local socket). Passwords are read
// from standard input, never from the command line, where every user of the machine could see them.
#include "ServerAdministration.h"
#include "ServerConnection.h"
#include "ServerSchema.h"

#include <QCoreApplication>
#include <QDate>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <map>

namespace {

// One stream on standard output for the whole run, made on first use. Every command's report goes
// through it, and it is flushed when the static is destroyed at exit.
QTextStream& Out()
{
    static QTextStream stream(stdout);
    return stream;
}

// The same for standard error. The usage text, the class-number complaint and the connection's
// errors all go here.
QTextStream& Err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Printed whole to standard error whenever the connection, the command or its number of arguments
// does not fit. Each command's arguments are listed in the order its lambda in Commands() indexes
// them.
const char* const kUsage = R"(用法：lumora-server-admin --connection 连接串 命令 [参数...]
  upgrade                         建立数据库结构，或升级到当前版本
  version                         显示数据库结构的版本
  add-account 用户组 账号         新建账号（密码从标准输入读一行）
  set-password 账号               设置账号的密码（密码从标准输入读一行）
  add-semester 学期名称           新建学期
  add-class 学期名称 班级 年级    新建班级，或改它的年级
  assign-class 账号 学期名称 班级 让账号管理这个班级
  assign-grade 账号 学期名称 年级 让账号管理这个年级的所有班级
连接串是 libpq 的格式，例如 "host=/srv/lumora dbname=school user=postgres"。
)";

// One line from standard input, without its line end. At end of input the result is empty, and it
// is passed on as it is.
QString ReadPassword()
{
    QTextStream in(stdin);
    return in.readLine();
}

// arguments is the exact count that must follow the command name. run receives just those, so a[0]
// is the first argument after the name.
struct Command
{
    int arguments;
    std::function<bool(ServerConnection&, const QStringList&)> run;
};

// Parses a class number, for example "3" gives 3. On failure it prints why and returns false, so
// the && in the class commands never reaches the database.
bool ToClass(const QString& text, int& number)
{
    bool ok = false;
    number = text.toInt(&ok);
    if (!ok)
        Err() << QStringLiteral("班级“%1”不是整数\n").arg(text);
    return ok;
}

// Name of each command, with its argument count and its action. main looks the name up here and
// rejects any other count.
std::map<QString, Command> Commands()
{
    using namespace ServerAdministration;
    return {
        {QStringLiteral("upgrade"),
         {0,
          [](ServerConnection& c, const QStringList&) {
              // A negative version means it could not be read, so no upgrade is tried. It is read
              // before the upgrade so the message can show both ends, for example 第 2 版 → 第 5 版.
              const int before = ServerSchema::InstalledVersion(c);
              if (before < 0 || !ServerSchema::Upgrade(c))
                  return false;
              Out() << QStringLiteral("数据库结构：第 %1 版 → 第 %2 版\n")
                           .arg(before)
                           .arg(ServerSchema::CurrentVersion());
              return true;
          }}},
        {QStringLiteral("version"),
         {0,
          [](ServerConnection& c, const QStringList&) {
              const int version = ServerSchema::InstalledVersion(c);
              if (version < 0)
                  return false;
              Out() << QStringLiteral("数据库结构：第 %1 版（本程序：第 %2 版）\n")
                           .arg(version)
                           .arg(ServerSchema::CurrentVersion());
              return true;
          }}},
        {QStringLiteral("add-account"),
         {2,
          [](ServerConnection& c, const QStringList& a) {
              // Months and days below ten are written without a leading zero.
              const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-M-d"));
              return CreateAccount(c, a[0], a[1], ReadPassword(), today);
          }}},
        {QStringLiteral("set-password"),
         {1, [](ServerConnection& c, const QStringList& a) { return SetPassword(c, a[0], ReadPassword()); }}},
        {QStringLiteral("add-semester"),
         {1, [](ServerConnection& c, const QStringList& a) { return AddSemester(c, a[0]); }}},
        {QStringLiteral("add-class"),
         {3,
          [](ServerConnection& c, const QStringList& a) {
              int number = 0;
              // The usage order is semester, class, grade, so the class number is a[1].
              return ToClass(a[1], number) && AddClass(c, a[0], number, a[2]);
          }}},
        {QStringLiteral("assign-class"),
         {3,
          [](ServerConnection& c, const QStringList& a) {
              int number = 0;
              // Account, semester, class: here the class number is a[2].
              return ToClass(a[2], number) && AssignClass(c, a[0], a[1], number);
          }}},
        {QStringLiteral("assign-grade"),
         {3, [](ServerConnection& c, const QStringList& a) { return AssignGrade(c, a[0], a[1], a[2]); }}},
    };
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // Drops the program's own name.
    QStringList arguments = application.arguments().mid(1);
    QString connectionString;
    // --connection is taken only as the first two arguments. Anywhere else the string stays empty
    // and the usage is printed.
    if (arguments.size() >= 2 && arguments[0] == u"--connection") {
        connectionString = arguments[1];
        arguments = arguments.mid(2);
    }
    const std::map<QString, Command> commands = Commands();
    // With no command left, end() makes the check below treat it as unknown.
    const auto command = arguments.isEmpty() ? commands.end() : commands.find(arguments[0]);
    // For example, "add-class 秋季 3 高一" leaves 4 arguments, 4 − 1 = 3, which matches. Usage
    // mistakes exit with 2, and failures exit with 1.
    if (connectionString.isEmpty() || command == commands.end() || arguments.size() - 1 != command->second.arguments) {
        Err() << QString::fromUtf8(kUsage);
        return 2;
    }
    ServerError error;
    const auto connection = ServerConnection::OpenWith(connectionString, error);
    if (!connection) {
        Err() << error.message << u'\n';
        return 1;
    }
    // ToClass has already printed its own reason, so the connection's last error is printed only
    // when it has one.
    if (!command->second.run(*connection, arguments.mid(1))) {
        if (!connection->LastErrorText().isEmpty())
            Err() << connection->LastErrorText() << u'\n';
        return 1;
    }
    return 0;
}
