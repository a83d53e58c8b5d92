/*
 * Wraps a libpq connection so that every outcome is a yes/no answer with a ServerError. Connect
 * builds the keyword and value arrays, opens the connection, then sets DateStyle and TimeZone so
 * that the text ValueOf reads back has one known form. Execute turns each QVariant into text with
 * TextOf, sends it through PQexecParams and hands the result to Take. Take keeps the row count,
 * the command tag and the rows typed by column type, or an error from the result's fields. Fail
 * resets the same state on every refusal.
 */
#include "ServerConnection.h"

#include "ServerStatement.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <libpq-fe.h>

#include <vector>

namespace {

// Type numbers of the built-in types (pg_type.oid), fixed since long.
enum : Oid
{
    kBool = 16,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestampTz = 1184,
};

// Notices (a role already a member, an index already there) tell nothing the caller asked for;
// every refusal arrives as an error and is kept there.
void IgnoreNotice(void*, const char*) { }

// An absent field comes back as a null pointer and gives an empty QString, so FromFields always
// gets all five fields.
QString Field(const PGresult* result, int field)
{
    return QString::fromUtf8(PQresultErrorField(result, field));
}

// "2015-03-07 10:21:05.123456+08" (or +05:30, or without offset for a time without zone).
QDateTime TimeFromText(const QString& text, bool withZone)
{
    // Captures 1–3 are the date, 4–6 the time, 7 the fraction, 8 the offset's sign and 9–11 its
    // hours, minutes and seconds; the pattern is compiled once.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4,})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d)(?:\.(\d{1,6}))?(?:([+-])(\d\d)(?::(\d\d))?(?::(\d\d))?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    // Text in any other form gives an invalid QDateTime.
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The fraction is padded and cut to milliseconds, so "5" becomes 500 and "123456" becomes 123;
    // the digits past the third are dropped, not rounded.
    const int millis = (m.captured(7) + QStringLiteral("000")).left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), millis);
    // A time without zone, or one without an offset, is taken as local time just as written.
    if (!withZone || m.captured(8).isEmpty())
        return QDateTime(date, time);
    // For example, "+05:30" gives 5·3600 + 30·60 = 19800 seconds, and "-08" gives -28800.
    const int offset = (m.captured(9).toInt() * 3600 + m.captured(10).toInt() * 60 + m.captured(11).toInt())
        * (m.captured(8) == u"-" ? -1 : 1);
    return QDateTime(date, time, QTimeZone(offset)).toLocalTime();
}

QVariant ValueOf(const PGresult* result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return {};
    const char* raw = PQgetvalue(result, row, column);
    const QString text = QString::fromUtf8(raw, PQgetlength(result, row, column));
    // The type is read from the column's type number; every value arrives as text because Execute
    // asks for text results.
    switch (PQftype(result, column)) {
    case kBool:
        // The server writes booleans as "t" or "f".
        return text == u"t";
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        // Every integer type, oid included, becomes a qlonglong.
        return text.toLongLong();
    case kFloat4:
    case kFloat8:
        return text.toDouble();
    case kDate:
        // This form is guaranteed by the DateStyle that Connect sets.
        return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    case kTimestamp:
        return TimeFromText(text, false);
    case kTimestampTz:
        return TimeFromText(text, true);
    default:
        // Every other type comes back as text, numeric among them, so an amount reads as a QString
        // such as "12.50".
        return text;
    }
}

// A value in the server's input form; false for a text holding NUL, which libpq would cut there.
bool TextOf(const QVariant& value, QByteArray& text, bool& isNull)
{
    // Execute passes a null pointer for such a value, and the server stores NULL.
    isNull = !value.isValid() || value.isNull();
    if (isNull)
        return true;
    switch (value.typeId()) {
    case QMetaType::Bool:
        text = value.toBool() ? "true" : "false";
        return true;
    case QMetaType::QDate:
        // An invalid date is also sent as NULL rather than as empty text.
        isNull = !value.toDate().isValid();
        text = value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        return true;
    case QMetaType::QDateTime:
        isNull = !value.toDateTime().isValid();
        // Times are sent in UTC in ISO form, for example "2015-03-07T02:21:05.123Z", so the server
        // gets the offset without depending on its zone.
        text = value.toDateTime().toUTC().toString(Qt::ISODateWithMs).toLatin1();
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits are enough to read back the same double.
        text = QByteArray::number(value.toDouble(), 'g', 17);
        return true;
    default:
        // Integers and strings go through toString, so qlonglong 42 becomes "42".
        text = value.toString().toUtf8();
        return !text.contains('\0');
    }
}

} // namespace

ServerConnection::ServerConnection(pg_conn* connection)
    : m_connection(connection)
{
    // The processor stays in place for the whole life of the connection.
    PQsetNoticeProcessor(m_connection, IgnoreNotice, nullptr);
}

ServerConnection::~ServerConnection()
{
    // An open transaction ends with the connection: the server rolls it back.
    PQfinish(m_connection);
}

std::unique_ptr<ServerConnection> ServerConnection::Connect(const ServerAddress::Parameters& parameters,
                                                            bool readAsConnectionString, ServerError& error)
{
    // The pointers point into the QByteArrays of parameters, which outlive PQconnectdbParams.
    std::vector<const char*> keywords, values;
    for (const auto& [keyword, value] : parameters) {
        keywords.push_back(keyword.constData());
        values.push_back(value.constData());
    }
    // PQconnectdbParams needs both arrays ended by a null pointer.
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // A database name from the settings must never be read as further connection keywords; only
    // the technician's own connection string is.
    PGconn* connection = PQconnectdbParams(keywords.data(), values.data(), readAsConnectionString ? 1 : 0);
    // A null connection means libpq could not allocate one.
    if (!connection) {
        error = ServerError::Connection(QStringLiteral("内存不足"));
        return nullptr;
    }
    if (PQstatus(connection) != CONNECTION_OK) {
        error = ServerError::Connection(QString::fromUtf8(PQerrorMessage(connection)));
        // A failed connection object must still be freed.
        PQfinish(connection);
        return nullptr;
    }
    std::unique_ptr<ServerConnection> result(new ServerConnection(connection));
    // Dates come back as yyyy-MM-dd whatever the server's default.
    if (!result->Execute(QStringLiteral("SELECT set_config('DateStyle', 'ISO, YMD', false)"))) {
        error = result->LastError();
        // The unique_ptr's destructor closes the connection.
        return nullptr;
    }
    // Times in messages (who changed a record when) in this PC's zone. A zone the server does not
    // know leaves the server's own: the times stay right, only written in that zone.
    result->Execute(QStringLiteral("SELECT set_config('TimeZone', $1, false)"),
                    {QString::fromUtf8(QTimeZone::systemTimeZoneId())});
    return result;
}

std::unique_ptr<ServerConnection> ServerConnection::Open(const ServerAddress& address, const QString& account,
                                                         const QString& password, ServerError& error)
{
    ServerAddress::Parameters parameters;
    QString reason;
    if (!address.ConnectionParameters(account, password, parameters, reason)) {
        // A refusal from ConnectionParameters happens before anything is sent.
        error = ServerError::Client(reason);
        return nullptr;
    }
    return Connect(parameters, false, error);
}

std::unique_ptr<ServerConnection> ServerConnection::OpenWith(const QString& connectionString, ServerError& error)
{
    // The whole string goes in as dbname with expansion on, so libpq parses it as a connection
    // string.
    return Connect({{"dbname", connectionString.toUtf8()}}, true, error);
}

bool ServerConnection::Fail(const ServerError& error)
{
    // Fail always returns false, so callers can return its result directly.
    m_error = error;
    m_affectedRows = 0;
    m_commandTag.clear();
    return false;
}

bool ServerConnection::Execute(const QString& text, const QVariantList& values, ServerRows* rows)
{
    // The log hears the statement even when TextOf refuses it below.
    if (m_statementLog)
        m_statementLog(text, values);
    m_error = {};
    m_affectedRows = 0;
    // texts keeps each value's bytes alive until PQexecParams returns; a null pointer marks a
    // NULL.
    std::vector<QByteArray> texts(static_cast<size_t>(values.size()));
    std::vector<const char*> pointers(static_cast<size_t>(values.size()), nullptr);
    for (qsizetype i = 0; i < values.size(); ++i) {
        bool isNull = false;
        const size_t k = static_cast<size_t>(i);
        if (!TextOf(values[i], texts[k], isNull))
            return Fail(ServerError::Client(QStringLiteral("第 %1 个值含有不能保存的空字符（\\0）").arg(i + 1)));
        pointers[k] = isNull ? nullptr : texts[k].constData();
    }
    const QByteArray statement = text.toUtf8();
    // No parameter types are given, so the server infers them; both the parameters and the results
    // use text format.
    PGresult* result = PQexecParams(m_connection, statement.constData(), static_cast<int>(values.size()), nullptr,
                                    pointers.data(), nullptr, nullptr, 0);
    return Take(result, rows);
}

bool ServerConnection::ExecuteScript(const QString& script)
{
    m_error = {};
    m_affectedRows = 0;
    // PQexec takes several statements without parameters and bypasses the statement log; the
    // result it returns belongs to the last statement.
    return Take(PQexec(m_connection, script.toUtf8().constData()), nullptr);
}

bool ServerConnection::Take(pg_result* result, ServerRows* rows)
{
    // A null result is treated as a fatal error.
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // An SQLSTATE means the server refused the statement; without one, libpq's connection text
        // is the only reason.
        if (result && PQresultErrorField(result, PG_DIAG_SQLSTATE)) {
            Fail(ServerError::FromFields(Field(result, PG_DIAG_SQLSTATE), Field(result, PG_DIAG_MESSAGE_PRIMARY),
                                         Field(result, PG_DIAG_MESSAGE_DETAIL), Field(result, PG_DIAG_COLUMN_NAME),
                                         Field(result, PG_DIAG_TABLE_NAME)));
        } else {
            Fail(ServerError::Connection(QString::fromUtf8(PQerrorMessage(m_connection))));
        }
        PQclear(result);
        return false;
    }
    // PQcmdTuples is empty for a command that has no count, and that reads as 0.
    m_affectedRows = QByteArray(PQcmdTuples(result)).toLongLong();
    m_commandTag = QString::fromUtf8(PQcmdStatus(result));
    if (rows) {
        *rows = ServerRows();
        QStringList columns;
        const int columnCount = PQnfields(result);
        for (int c = 0; c < columnCount; ++c)
            columns << QString::fromUtf8(PQfname(result, c));
        rows->SetColumns(columns);
        const int rowCount = PQntuples(result);
        for (int r = 0; r < rowCount; ++r) {
            QVariantList row;
            row.reserve(columnCount);
            for (int c = 0; c < columnCount; ++c)
                row << ValueOf(result, r, c);
            rows->AddRow(std::move(row));
        }
    }
    PQclear(result);
    return true;
}

bool ServerConnection::Execute(const ServerStatement& statement, ServerRows* rows)
{
    return Execute(statement.Text(), statement.Values(), rows);
}

bool ServerConnection::UsesTls() const
{
    // PQsslInUse returns 1 only when TLS is in use.
    return PQsslInUse(m_connection) == 1;
}

QString ServerConnection::Role() const
{
    return QString::fromUtf8(PQuser(m_connection));
}

QString ServerConnection::Database() const
{
    return QString::fromUtf8(PQdb(m_connection));
}

QString ServerConnection::PasswordVerifier(const QString& role, const QString& password)
{
    const QByteArray user = role.toUtf8(), secret = password.toUtf8();
    char* verifier = PQencryptPasswordConn(m_connection, secret.constData(), user.constData(), "scram-sha-256");
    if (!verifier) {
        Fail(ServerError::Client(
            QStringLiteral("无法加密密码：%1").arg(QString::fromUtf8(PQerrorMessage(m_connection)))));
        return {};
    }
    // The verifier is ASCII, so Latin-1 reads it exactly; libpq's buffer must be released with
    // PQfreemem.
    const QString text = QString::fromLatin1(verifier);
    PQfreemem(verifier);
    return text;
}
