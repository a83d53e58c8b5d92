#include "DatabaseSession.h"

#include "ColumnRefusal.h"
#include "DateText.h"
#include "EngineFunctions.h"
#include "JetFile.h"
#include "RecordCursor.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace {

const char kSqliteMagic[] = "SQLite format 3";

quint32 BigEndian(const QByteArray& bytes, int offset, int width)
{
    quint32 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | static_cast<quint8>(bytes[offset + i]);
    return value;
}

// What the first bytes of a file say about it, before the engine touches it. Answers an error
// text, or nothing when the file may be opened (with the key, where one is given).
QString InspectHeader(const QString& path, bool keyed)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取数据库文件“%1”：%2").arg(path, file.errorString());
    const qint64 size = file.size();
    const QByteArray header = file.read(100);
    if (size == 0)
        return QStringLiteral("“%1”是一个空文件，不是数据库").arg(path);
    if (JetFile::IsJetHeader(header))
        return QStringLiteral("“%1”是早期 Windows 版本的 Access 数据库文件，还没有转换为本程序的格式"
                              "（程序在启动时转换这类文件，没能转换的原因见启动时的提示）")
            .arg(path);
    const bool plain = header.size() == 100 && header.startsWith(QByteArray(kSqliteMagic, sizeof kSqliteMagic));
    if (!plain) {
        if (!keyed)
            return QStringLiteral("“%1”不是数据库文件，或者它设有密码").arg(path);
        return {};
    }
    if (keyed)
        return QStringLiteral("数据库密码不正确：“%1”没有设置密码").arg(path);
    // A file cut short: the header names more pages than the file holds. The page count in
    // the header is valid only when its "valid-for" counter matches the change counter.
    quint32 pageSize = BigEndian(header, 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pageCount = BigEndian(header, 28, 4);
    const bool countValid = BigEndian(header, 24, 4) == BigEndian(header, 92, 4);
    if (countValid && pageCount > 0 && static_cast<qint64>(pageSize) * pageCount > size)
        return QStringLiteral("数据库文件“%1”不完整（可能被截断或没有写完）").arg(path);
    return {};
}

} // namespace

DatabaseSession::DatabaseSession() = default;

DatabaseSession::~DatabaseSession()
{
    Close();
}

bool DatabaseSession::Open(const QString& connectionString)
{
    Close();
    ClearError();
    ConnectionString::Parsed parsed;
    QString error;
    if (!ConnectionString::Parse(connectionString, parsed, error)) {
        SetError(error);
        return false;
    }
    if (ConnectionString::ProviderOf(parsed.provider) == ConnectionString::Provider::Unknown) {
        SetError(QStringLiteral("不支持的数据提供程序“%1”").arg(parsed.provider));
        return false;
    }
    if (parsed.extendedProperties.contains(u"excel", Qt::CaseInsensitive)) {
        SetError(QStringLiteral("工作簿不通过数据库连接打开，请使用导入导出功能"));
        return false;
    }
    const QString path = parsed.dataSource;
    const QString extension = ConnectionString::PathExtension(path);
    if (extension != u"mdb" && extension != u"accdb") {
        SetError(QStringLiteral("“%1”不是数据库文件的扩展名（应为 mdb 或 accdb）").arg(path));
        return false;
    }
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        SetError(QStringLiteral("找不到数据库文件“%1”").arg(path));
        return false;
    }
    const QString key = parsed.hasPassword ? parsed.password : QString();
    if (const QString problem = InspectHeader(path, !key.isEmpty()); !problem.isEmpty()) {
        SetError(problem);
        return false;
    }

    // The side lock refuses a second opening at once, from this process or another; a lock
    // left behind by a process that died is taken over.
    auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            SetError(QStringLiteral("数据库文件“%1”正在使用中（已被另一个连接或程序打开）").arg(path));
        else
            SetError(QStringLiteral("无法在“%1”中建立数据库的锁文件").arg(info.absolutePath()));
        return false;
    }
    m_lock = std::move(lock);
    m_filePath = path;
    m_key = key;
    m_provider = parsed.provider;
    mode = ConnectionString::ModeFromText(parsed.mode);
    if (!OpenHandle(key)) {
        m_lock.reset();
        m_filePath.clear();
        m_key.clear();
        return false;
    }
    return true;
}

bool DatabaseSession::OpenHandle(const QString& key)
{
    const QByteArray path = QFile::encodeName(m_filePath);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        SetError(QStringLiteral("无法打开数据库文件“%1”").arg(m_filePath));
        sqlite3_close(db);
        return false;
    }
    sqlite3_extended_result_codes(db, 1);
    if (!key.isEmpty()) {
        const QByteArray k = key.toUtf8();
        sqlite3_key(db, k.constData(), static_cast<int>(k.size()));
    }
    m_db = db;
    if (!EngineFunctions::Register(db)) {
        SetError(QStringLiteral("数据库引擎初始化失败"));
        Close();
        return false;
    }
    // The key is only tried at the first read: read once, so a wrong key answers here.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if ((rc & 0xff) == SQLITE_NOTADB) {
            SetError(key.isEmpty() ? QStringLiteral("“%1”不是数据库文件，或者它设有密码").arg(m_filePath)
                                   : QStringLiteral("数据库密码不正确，或者“%1”不是数据库文件").arg(m_filePath));
        } else {
            SetError(EngineError(rc));
        }
        sqlite3_close(db);
        m_db = nullptr;
        return false;
    }
    // A sort or a temporary table larger than the cache goes to a temporary file rather than
    // growing in memory with the table (a header sort over a million records). Only for a file
    // without a key: its contents are on disk in clear anyway, while a keyed file's would not be
    // encrypted there, so those stay in memory. Refused, the engine keeps its default, which only
    // costs memory: nothing to tell.
    if (key.isEmpty())
        sqlite3_exec(db, "PRAGMA temp_store = FILE", nullptr, nullptr, nullptr);
    // Hold the engine's own lock for as long as the connection is open, so that even a program
    // that ignores the side lock cannot read or write the file meanwhile.
    rc = sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const bool busy = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
        SetError(busy ? QStringLiteral("数据库文件“%1”正在被其他程序使用").arg(m_filePath) : EngineError(rc));
        sqlite3_close(db);
        m_db = nullptr;
        return false;
    }
    return true;
}

void DatabaseSession::Close()
{
    const std::vector<RecordCursor*> cursors = m_cursors;
    for (RecordCursor* cursor : cursors)
        cursor->Release();
    m_cursors.clear();
    ForgetStatements();
    m_translations.clear();
    if (m_db) {
        // An unfinished transaction is rolled back by the engine as the handle closes.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_transactionLevel = 0;
    m_lock.reset();
    m_filePath.clear();
    m_key.clear();
}

QString DatabaseSession::EngineError(int code) const
{
    const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
    switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
        if (code == SQLITE_CONSTRAINT_CHECK) {
            const qsizetype colon = message.lastIndexOf(u':');
            const QString column = colon < 0 ? QString() : message.mid(colon + 1).trimmed();
            return ColumnRefusalMessage(column);
        }
        return QStringLiteral("违反了数据约束，什么也没有写入（%1）").arg(message);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("数据库正忙，请稍后再试（%1）").arg(message);
    case SQLITE_READONLY:
        return QStringLiteral("数据库文件是只读的，无法写入");
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满，数据没有写入");
    case SQLITE_CORRUPT:
        return QStringLiteral("数据库文件已损坏");
    case SQLITE_NOTADB:
        return QStringLiteral("不是数据库文件，或者数据库密码不正确");
    case SQLITE_IOERR:
        return QStringLiteral("读写数据库文件时出错（%1）").arg(message);
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开数据库文件");
    default:
        return QStringLiteral("数据库拒绝了这条语句：%1").arg(message);
    }
}

bool DatabaseSession::BindValues(sqlite3_stmt* statement, const QVariantList& values, int first)
{
    const int expected = sqlite3_bind_parameter_count(statement) - (first - 1);
    if (expected != values.size()) {
        SetError(QStringLiteral("语句需要 %1 个值，实际给了 %2 个").arg(expected).arg(values.size()));
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        const int index = first + i;
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(statement, index);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
                // A yes/no value is stored as the earlier databases did: -1 for yes.
                rc = sqlite3_bind_int64(statement, index, v.toBool() ? -1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
            case QMetaType::Long:
                rc = sqlite3_bind_int64(statement, index, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
            case QMetaType::ULongLong:
            case QMetaType::ULong:
                rc = sqlite3_bind_double(statement, index, v.toDouble());
                break;
            case QMetaType::QDate: {
                const QByteArray text = DateText::Stored(v.toDate()).toUtf8();
                rc = sqlite3_bind_text(statement, index, text.constData(), static_cast<int>(text.size()),
                                       SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDateTime: {
                const QByteArray text = DateText::Stored(v.toDateTime()).toUtf8();
                rc = sqlite3_bind_text(statement, index, text.constData(), static_cast<int>(text.size()),
                                       SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                rc = sqlite3_bind_blob(statement, index, bytes.constData(), static_cast<int>(bytes.size()),
                                       SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text(statement, index, text.constData(), static_cast<int>(text.size()),
                                       SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) {
            SetError(EngineError(rc));
            return false;
        }
    }
    return true;
}

sqlite3_stmt* DatabaseSession::Prepare(const QString& sql, const QVariantList& values)
{
    if (!m_db) {
        SetError(QStringLiteral("数据库连接没有打开"));
        return nullptr;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &statement, nullptr);
    if (rc != SQLITE_OK || !statement) {
        SetError(rc != SQLITE_OK ? EngineError(rc) : QStringLiteral("语句是空的"));
        sqlite3_finalize(statement);
        return nullptr;
    }
    if (!BindValues(statement, values)) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

StatementTranslator::Translation DatabaseSession::Translate(const QString& statement)
{
    for (auto it = m_translations.begin(); it != m_translations.end(); ++it) {
        if (it->statement == statement) {
            std::rotate(it, it + 1, m_translations.end());
            return m_translations.back().translation;
        }
    }
    if (m_translations.size() == kKeptStatements)
        m_translations.erase(m_translations.begin());
    m_translations.push_back({statement, StatementTranslator::Translate(statement, m_filePath)});
    return m_translations.back().translation;
}

sqlite3_stmt* DatabaseSession::KeptStatement(const QString& sql)
{
    for (auto it = m_statements.begin(); it != m_statements.end(); ++it) {
        if (it->sql == sql) {
            std::rotate(it, it + 1, m_statements.end());
            return m_statements.back().statement;
        }
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &statement, nullptr);
    if (rc != SQLITE_OK || !statement) {
        SetError(rc != SQLITE_OK ? EngineError(rc) : QStringLiteral("语句是空的"));
        sqlite3_finalize(statement);
        return nullptr;
    }
    if (m_statements.size() == kKeptStatements) {
        sqlite3_finalize(m_statements.front().statement);
        m_statements.erase(m_statements.begin());
    }
    m_statements.push_back({sql, statement});
    return statement;
}

void DatabaseSession::ForgetStatements()
{
    for (const KeptEngineStatement& kept : m_statements)
        sqlite3_finalize(kept.statement);
    m_statements.clear();
}

bool DatabaseSession::RunEngine(const QString& sql, const QVariantList& values)
{
    if (!m_db) {
        SetError(QStringLiteral("数据库连接没有打开"));
        return false;
    }
    sqlite3_stmt* statement = KeptStatement(sql);
    if (!statement)
        return false;
    bool ok = BindValues(statement, values);
    if (ok) {
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) { }
        if (rc != SQLITE_DONE) {
            SetError(EngineError(sqlite3_extended_errcode(m_db)));
            ok = false;
        }
    }
    // Reset, the kept statement holds no lock and no values between runs.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return ok;
}

bool DatabaseSession::Run(const StatementTranslator::Translation& translation, const QVariantList& values)
{
    using StatementTranslator::Kind;
    if (!m_db) {
        SetError(QStringLiteral("数据库连接没有打开"));
        return false;
    }
    ParkCursors();
    switch (translation.kind) {
    case Kind::AlterPassword:
        return AlterPassword(translation.newPassword, translation.oldPassword);
    case Kind::CreateTable: {
        // The table and its triggers come into being together or not at all.
        if (!RunEngine(QStringLiteral("SAVEPOINT create_table"), {}))
            return false;
        bool ok = RunEngine(translation.statements.value(0), values);
        for (qsizetype i = 1; ok && i < translation.statements.size(); ++i)
            ok = RunEngine(translation.statements[i], {});
        if (!ok) {
            const QString error = m_lastError;
            RunEngine(QStringLiteral("ROLLBACK TO create_table"), {});
            RunEngine(QStringLiteral("RELEASE create_table"), {});
            SetError(error);
            return false;
        }
        return RunEngine(QStringLiteral("RELEASE create_table"), {});
    }
    case Kind::Change:
    case Kind::Query:
        return RunEngine(translation.statements.value(0), values);
    }
    return false;
}

bool DatabaseSession::AlterPassword(const QString& newPassword, const QString& oldPassword)
{
    if (oldPassword != m_key) {
        SetError(QStringLiteral("原数据库密码不正确，密码没有更改"));
        return false;
    }
    if (newPassword == m_key)
        return true;
    // The engine cannot add a key to an unkeyed file in place: the content is copied into a
    // new file under the new key, which then replaces the old one in one rename.
    const QString target = m_filePath + QStringLiteral(".rekey");
    // Silent: a leftover that cannot be removed makes the start below fail, and that is reported.
    QFile::remove(target);
    // An attached file is opened with the main file's flags, which do not create: start it empty,
    // with the mode of the file it will replace, so that re-keying never opens a file up.
    {
        QFile empty(target);
        if (!empty.open(QIODevice::WriteOnly) || !empty.setPermissions(QFile::permissions(m_filePath))) {
            SetError(QStringLiteral("数据库密码没有更改：无法在“%1”旁建立临时文件").arg(m_filePath));
            empty.remove();
            return false;
        }
    }
    auto fail = [&](int rc) {
        const QString error = EngineError(rc);
        sqlite3_exec(m_db, "DETACH DATABASE lumora_rekey", nullptr, nullptr, nullptr);
        // Silent: the failure itself is reported; a leftover copy is removed at the next attempt.
        QFile::remove(target);
        SetError(QStringLiteral("数据库密码没有更改：%1").arg(error));
        return false;
    };
    sqlite3_stmt* attach = Prepare(QStringLiteral("ATTACH DATABASE ? AS lumora_rekey KEY ?"), {target, newPassword});
    if (!attach)
        return false;
    int rc = sqlite3_step(attach);
    sqlite3_finalize(attach);
    if (rc != SQLITE_DONE)
        return fail(sqlite3_extended_errcode(m_db));
    rc = sqlite3_exec(m_db, "SELECT sqlcipher_export('lumora_rekey')", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc);
    // The export leaves out the header's numbers; carry them over.
    for (const char* pragma : {"user_version", "application_id"}) {
        sqlite3_stmt* read = nullptr;
        const QByteArray query = QByteArray("PRAGMA main.") + pragma;
        sqlite3_prepare_v2(m_db, query.constData(), -1, &read, nullptr);
        qint64 value = 0;
        if (read && sqlite3_step(read) == SQLITE_ROW)
            value = sqlite3_column_int64(read, 0);
        sqlite3_finalize(read);
        const QByteArray write = QByteArray("PRAGMA lumora_rekey.") + pragma + " = " + QByteArray::number(value);
        rc = sqlite3_exec(m_db, write.constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return fail(rc);
    }
    rc = sqlite3_exec(m_db, "DETACH DATABASE lumora_rekey", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc);
    ForgetStatements();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    if (std::rename(QFile::encodeName(target).constData(), QFile::encodeName(m_filePath).constData()) != 0) {
        // Silent: the failure itself is reported; a leftover copy is removed at the next attempt.
        QFile::remove(target);
        SetError(QStringLiteral("数据库密码没有更改：无法替换数据库文件“%1”").arg(m_filePath));
        OpenHandle(m_key);
        return false;
    }
    m_key = newPassword;
    return OpenHandle(m_key);
}

int DatabaseSession::BeginTransaction()
{
    const QString sql = m_transactionLevel == 0 ? QStringLiteral("BEGIN")
                                                : QStringLiteral("SAVEPOINT level_%1").arg(m_transactionLevel + 1);
    if (!RunEngine(sql, {}))
        return 0;
    return ++m_transactionLevel;
}

bool DatabaseSession::CommitTransaction()
{
    if (m_transactionLevel == 0) {
        SetError(QStringLiteral("没有进行中的事务"));
        return false;
    }
    ParkCursors();
    const QString sql = m_transactionLevel == 1 ? QStringLiteral("COMMIT")
                                                : QStringLiteral("RELEASE level_%1").arg(m_transactionLevel);
    if (!RunEngine(sql, {}))
        return false;
    --m_transactionLevel;
    return true;
}

bool DatabaseSession::RollbackTransaction()
{
    if (m_transactionLevel == 0) {
        SetError(QStringLiteral("没有进行中的事务"));
        return false;
    }
    ParkCursors();
    bool ok;
    if (m_transactionLevel == 1) {
        ok = RunEngine(QStringLiteral("ROLLBACK"), {});
    } else {
        const QString name = QStringLiteral("level_%1").arg(m_transactionLevel);
        ok = RunEngine(QStringLiteral("ROLLBACK TO ") + name, {}) && RunEngine(QStringLiteral("RELEASE ") + name, {});
    }
    if (ok)
        --m_transactionLevel;
    return ok;
}

void DatabaseSession::Attach(RecordCursor* cursor)
{
    m_cursors.push_back(cursor);
}

void DatabaseSession::Detach(RecordCursor* cursor)
{
    m_cursors.erase(std::remove(m_cursors.begin(), m_cursors.end(), cursor), m_cursors.end());
}

void DatabaseSession::ParkCursors()
{
    for (RecordCursor* cursor : m_cursors)
        cursor->Park();
}
