/*
 * Builds a ServerError from one of three sources: a refused statement's fields, libpq's connection
 * text, or a message of the program's own. FromFields keeps the server's fields and picks the user
 * message by SQLSTATE: first the schema's class LU, then single codes, then the connection
 * classes, and a general refusal for anything else. Connection and Client leave sqlState empty.
 */
#include "ServerError.h"

#include "ColumnRefusal.h"

ServerError ServerError::FromFields(const QString& sqlState, const QString& serverMessage, const QString& detail,
                                    const QString& column, const QString& table)
{
    ServerError error;
    error.sqlState = sqlState;
    error.serverMessage = serverMessage;
    error.detail = detail;
    error.column = column;
    error.table = table;
    // The class is the first two characters, so "08006" gives "08".
    const QString stateClass = sqlState.left(2);
    if (stateClass == u"LU") {
        // The schema's own messages pass through as the server wrote them.
        error.message = serverMessage;
    } else if (sqlState == u"22P02" || sqlState == u"22003" || sqlState == u"22007" || sqlState == u"22008") {
        // invalid text, number out of range, invalid date, date out of range
        error.message = column.isEmpty()
            ? QStringLiteral("数据类型不匹配：有一个值不能保存，什么也没有写入（%1）").arg(serverMessage)
            : ColumnRefusalMessage(column);
    } else if (sqlState == u"23502") {
        // The column comes from the server's diagnostic field and is used as it is.
        error.message = QStringLiteral("字段“%1”不能为空，什么也没有写入").arg(column);
    } else if (sqlState == u"23505") {
        error.message = QStringLiteral("已经有一条相同的记录，什么也没有写入");
    } else if (sqlState == u"23503") {
        error.message = QStringLiteral("这条记录引用的学期或班级在服务器上不存在，什么也没有写入");
    } else if (sqlState == u"42501") {
        // The row-level security of the classes, or a table the account has no right to.
        error.message = QStringLiteral("你没有这个班级或这张表的权限，什么也没有写入");
    } else if (sqlState == u"28P01" || sqlState == u"28000") {
        // 28P01 is a wrong password and 28000 an invalid authorization.
        error.message = QStringLiteral("登录失败，请重新检查用户名和密码！");
    } else if (sqlState == u"40001" || sqlState == u"40P01") {
        // 40001 is a serialization failure and 40P01 a deadlock; both can succeed when tried
        // again.
        error.message = QStringLiteral("学校服务器正忙（与别人的修改冲突），请稍后再试");
    } else if (stateClass == u"08" || stateClass == u"57") {
        // Class 08 is a connection exception and 57 an operator intervention, such as a server
        // shutdown.
        error.message = QStringLiteral("与学校服务器的连接断开了：%1").arg(serverMessage);
    } else {
        error.message = QStringLiteral("学校服务器拒绝了这条语句：%1").arg(serverMessage);
    }
    return error;
}

ServerError ServerError::Connection(const QString& reason)
{
    ServerError error;
    // The text is trimmed because libpq's messages end in a newline.
    error.serverMessage = reason.trimmed();
    // libpq reports a refused password in its text only.
    if (error.serverMessage.contains(QLatin1String("password authentication failed")))
        error.message = QStringLiteral("登录失败，请重新检查用户名和密码！");
    else
        error.message = QStringLiteral("无法连接学校服务器：%1").arg(error.serverMessage);
    return error;
}

ServerError ServerError::Client(const QString& message)
{
    ServerError error;
    error.message = message;
    return error;
}
