#include "JetFile.h"

#include "DateText.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

// libmdb's header needs glib's declarations first and has no C++ guards of its own.
#include <glib.h>
extern "C" {
#include <mdbtools.h>
}

#include <array>
#include <cstring>

namespace {

// The low bits of a row's offset on its page; the high ones are flags.
constexpr int kRowOffsetMask = 0x1fff;

template <typename T> T LittleEndianAt(const unsigned char* page, int start)
{
    T value;
    std::memcpy(&value, page + start, sizeof value);
    return qFromLittleEndian(value);
}

QString TypeWord(int columnType)
{
    switch (columnType) {
    case MDB_BOOL:
        return QStringLiteral("YESNO");
    case MDB_BYTE:
        return QStringLiteral("BYTE");
    case MDB_INT:
        return QStringLiteral("SMALLINT");
    case MDB_LONGINT:
        return QStringLiteral("INTEGER");
    case MDB_MONEY:
        return QStringLiteral("CURRENCY");
    case MDB_FLOAT:
        return QStringLiteral("SINGLE");
    case MDB_DOUBLE:
        return QStringLiteral("DOUBLE");
    case MDB_DATETIME:
        return QStringLiteral("DATE");
    case MDB_BINARY:
    case MDB_OLE:
        return QStringLiteral("LONGBINARY");
    case MDB_MEMO:
        return QStringLiteral("MEMO");
    default:
        return QStringLiteral("TEXT");
    }
}

// The bytes a value of a fixed-width column kind takes on its page; 0 for the others.
int FixedWidth(int columnType)
{
    switch (columnType) {
    case MDB_BYTE:
        return 1;
    case MDB_INT:
        return 2;
    case MDB_LONGINT:
    case MDB_FLOAT:
        return 4;
    case MDB_DOUBLE:
    case MDB_MONEY:
    case MDB_DATETIME:
        return 8;
    default:
        return 0;
    }
}

// A text libmdb allocated, taken over as UTF-8.
QString TakeText(char* text)
{
    QString value = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    if (value.isNull())
        value = QStringLiteral("");
    return value;
}

} // namespace

struct JetFile::Handle
{
    MdbHandle* mdb = nullptr;
    ~Handle()
    {
        if (mdb)
            mdb_close(mdb);
    }
};

JetFile::JetFile() = default;
JetFile::~JetFile() = default;

bool JetFile::IsJetFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return IsJetHeader(file.read(19));
}

bool JetFile::IsJetHeader(const QByteArray& firstBytes)
{
    const QByteArray name = firstBytes.mid(4, 15);
    return name == "Standard Jet DB" || name == "Standard ACE DB";
}

bool JetFile::Open(const QString& path, QString& error)
{
    m_handle.reset();
    if (!IsJetFile(path)) {
        error = QStringLiteral("不是 Access 数据库文件");
        return false;
    }
    // Jet 3 files keep text in the Windows code page; the earlier version ran on Chinese Windows.
    if (qEnvironmentVariableIsEmpty("MDB_JET3_CHARSET"))
        qputenv("MDB_JET3_CHARSET", "CP936");
    auto handle = std::make_unique<Handle>();
    handle->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!handle->mdb) {
        error = QStringLiteral("文件打不开，可能已经损坏");
        return false;
    }
    const qint64 pageSize = handle->mdb->fmt->pg_size;
    const qint64 size = QFileInfo(path).size();
    if (pageSize <= 0 || size % pageSize != 0) {
        error = QStringLiteral("文件不完整（长度不是页大小的整数倍），可能被截断");
        return false;
    }
    m_handle = std::move(handle);
    return true;
}

bool JetFile::ReadTables(std::vector<Table>& tables, QString& error)
{
    tables.clear();
    MdbHandle* mdb = m_handle ? m_handle->mdb : nullptr;
    if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE)) {
        error = QStringLiteral("读不出表的目录，文件可能已经损坏");
        return false;
    }
    for (guint i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        const QString name = QString::fromUtf8(entry->object_name);
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry)
            || name.startsWith(u"MSys", Qt::CaseInsensitive))
            continue;
        MdbTableDef* definition = mdb_read_table(entry);
        if (!definition || !mdb_read_columns(definition)) {
            if (definition)
                mdb_free_tabledef(definition);
            error = QStringLiteral("读不出“%1”表的定义，文件可能已经损坏").arg(name);
            return false;
        }
        Table table;
        table.name = name;
        table.rowCount = definition->num_rows;
        for (guint c = 0; c < definition->num_cols; ++c) {
            const auto* column = static_cast<MdbColumn*>(g_ptr_array_index(definition->columns, c));
            table.columns.push_back({QString::fromUtf8(column->name), TypeWord(column->col_type)});
        }
        mdb_free_tabledef(definition);
        tables.push_back(std::move(table));
    }
    return true;
}

bool JetFile::ReadRows(const Table& table, const std::function<bool(const QVariantList&)>& takeRow, QString& error)
{
    MdbHandle* mdb = m_handle ? m_handle->mdb : nullptr;
    if (!mdb)
        return false;
    const QByteArray name = table.name.toUtf8();
    MdbTableDef* definition = mdb_read_table_by_name(mdb, const_cast<gchar*>(name.constData()), MDB_TABLE);
    if (!definition || !mdb_read_columns(definition)) {
        if (definition)
            mdb_free_tabledef(definition);
        error = QStringLiteral("读不出“%1”表，文件可能已经损坏").arg(table.name);
        return false;
    }
    mdb_rewind_table(definition);
    const guint columnCount = definition->num_cols;
    // An OLE value is read through the column's bound buffer, which the fetch fills with the
    // value's header; only these columns are bound.
    std::vector<std::vector<char>> oleBuffers;
    std::vector<int> oleLengths(columnCount, 0);
    for (guint c = 0; c < columnCount; ++c) {
        const auto* column = static_cast<MdbColumn*>(g_ptr_array_index(definition->columns, c));
        if (column->col_type == MDB_OLE) {
            oleBuffers.emplace_back(mdb->bind_size, '\0');
            mdb_bind_column(definition, static_cast<int>(c) + 1, oleBuffers.back().data(), &oleLengths[c]);
        }
    }
    std::array<MdbField, MDB_MAX_COLS> fields {};
    QVariantList values;
    qint64 rows = 0;
    bool stopped = false;
    const auto damagedRow = [&] {
        error = QStringLiteral("“%1”表的第 %2 条记录读不出，文件可能已经损坏").arg(table.name).arg(rows + 1);
        mdb_free_tabledef(definition);
        return false;
    };
    // mdb_fetch_row leaves the row's page in pg_buf and its number one below cur_row; the row is
    // taken apart again here, because the fetch alone does not tell an empty text from a null.
    while (!stopped && mdb_fetch_row(definition)) {
        int start = 0;
        size_t length = 0;
        if (mdb_find_row(mdb, static_cast<int>(definition->cur_row) - 1, &start, &length) != 0) {
            return damagedRow();
        }
        const int fieldCount = mdb_crack_row(definition, start & kRowOffsetMask, length, fields.data());
        values.fill(QVariant(), static_cast<qsizetype>(columnCount));
        for (int f = 0; f < fieldCount; ++f) {
            const MdbField& field = fields[static_cast<size_t>(f)];
            if (field.colnum < 0 || static_cast<guint>(field.colnum) >= columnCount)
                continue;
            auto* column = static_cast<MdbColumn*>(g_ptr_array_index(definition->columns, field.colnum));
            QVariant& value = values[field.colnum];
            // A yes/no value is the null bit itself.
            if (column->col_type == MDB_BOOL) {
                value = !field.is_null;
                continue;
            }
            if (field.is_null)
                continue;
            if (field.start < 0 || field.siz < FixedWidth(column->col_type)
                || field.start + field.siz > mdb->fmt->pg_size) {
                return damagedRow();
            }
            const unsigned char* page = mdb->pg_buf;
            switch (column->col_type) {
            case MDB_BYTE:
                value = static_cast<qint64>(page[field.start]);
                break;
            case MDB_INT:
                value = static_cast<qint64>(LittleEndianAt<qint16>(page, field.start));
                break;
            case MDB_LONGINT:
                value = static_cast<qint64>(LittleEndianAt<qint32>(page, field.start));
                break;
            case MDB_FLOAT:
                value = static_cast<double>(LittleEndianAt<float>(page, field.start));
                break;
            case MDB_DOUBLE:
                value = LittleEndianAt<double>(page, field.start);
                break;
            case MDB_MONEY:
                // Ten-thousandths of the unit.
                value = static_cast<double>(LittleEndianAt<qint64>(page, field.start)) / 10000.0;
                break;
            case MDB_DATETIME:
                value = DateText::FromSerial(LittleEndianAt<double>(page, field.start));
                break;
            case MDB_BINARY:
                value = QByteArray(reinterpret_cast<const char*>(page + field.start), field.siz);
                break;
            case MDB_OLE: {
                size_t size = 0;
                void* bytes = mdb_ole_read_full(mdb, column, &size);
                value = QByteArray(static_cast<const char*>(bytes), static_cast<qsizetype>(size));
                g_free(bytes);
                break;
            }
            case MDB_NUMERIC:
                value = TakeText(mdb_numeric_to_string(mdb, field.start, column->col_scale, column->col_prec));
                break;
            default:
                value = field.siz == 0
                    ? QVariant(QStringLiteral(""))
                    : QVariant(TakeText(mdb_col_to_string(mdb, mdb->pg_buf, field.start, column->col_type, field.siz)));
                break;
            }
        }
        ++rows;
        stopped = !takeRow(values);
    }
    mdb_free_tabledef(definition);
    if (stopped)
        return false;
    if (rows != table.rowCount) {
        error = QStringLiteral("“%1”表应有 %2 条记录，实际读出 %3 条，文件可能已经损坏")
                    .arg(table.name)
                    .arg(table.rowCount)
                    .arg(rows);
        return false;
    }
    return true;
}
