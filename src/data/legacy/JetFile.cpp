#include "JetFile.h"

#include "DateText.h"
#include "JetRow.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QVariant>
#include <QtEndian>

// libmdb's header needs glib's declarations first and has no C++ guards of its own.
#include <glib.h>
extern "C" {
#include <mdbtools.h>
}

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The low bits of a row's offset on its data page; the high ones are flags. A deleted row has
// both flags. A row that grew too long for its page was moved: where it was, the moved flag and a
// pointer to its new place; there, the deleted flag, so that a scan reads it only through the
// pointer, in its old place.
constexpr int kRowOffsetMask = 0x1fff;
constexpr int kDeletedFlag = 0x8000;
constexpr int kMovedFlag = 0x4000;
// A moved row moved again leaves a chain of pointers; a longer chain than this is a loop.
constexpr int kMostMoves = 8;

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
    case MDB_TEXT:
    case MDB_REPID:
    case MDB_NUMERIC:
        return QStringLiteral("TEXT");
    default:
        return QString();
    }
}

// How a column kind the reader does not know is named to the person: by the name Access gives the
// kinds of its later versions, and always by its code.
QString UnknownTypeName(int columnType)
{
    const QString code
        = QStringLiteral("类型代码 0x%1").arg(QString::number(columnType, 16).toUpper().rightJustified(2, u'0'));
    switch (columnType) {
    case MDB_COMPLEX:
        return QStringLiteral("附件或多值字段，%1").arg(code);
    case 0x13:
        return QStringLiteral("大数，%1").arg(code);
    case 0x14:
        return QStringLiteral("扩展的日期/时间，%1").arg(code);
    default:
        return code;
    }
}

// The bytes a value of a fixed-width column kind takes; 0 for the others.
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
    case MDB_REPID:
        return 16;
    case MDB_NUMERIC:
        return 17;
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

// Reads the page into libmdb's page buffer, where its value readers look. Always from the file:
// libmdb's long-value readers leave its note of the page in the buffer pointing at another page.
bool LoadPage(MdbHandle* mdb, guint32 page)
{
    mdb->cur_pg = 0;
    return mdb_read_pg(mdb, page) == mdb->fmt->pg_size;
}

// A row slot of the data page in libmdb's buffer: its flags and where the row lies. A deleted row
// may lie anywhere; the others lie on the page, after its table of slots.
struct RowSlot
{
    int flags = 0;
    int start = 0;
    int end = 0;
    bool onPage = false;
};

int RowCountOnPage(const MdbHandle* mdb)
{
    return LittleEndianAt<quint16>(mdb->pg_buf, mdb->fmt->row_count_offset);
}

// False when the page has no such slot.
bool ReadSlot(const MdbHandle* mdb, int row, RowSlot& slot)
{
    const int slotTable = mdb->fmt->row_count_offset + 2;
    const int pageSize = static_cast<int>(mdb->fmt->pg_size);
    const int rows = RowCountOnPage(mdb);
    if (row < 0 || row >= rows || slotTable + 2 * rows > pageSize)
        return false;
    const int raw = LittleEndianAt<quint16>(mdb->pg_buf, slotTable + 2 * row);
    slot.flags = raw & ~kRowOffsetMask;
    slot.start = raw & kRowOffsetMask;
    // Rows fill the page from its end: each ends where the one before it starts.
    slot.end = row == 0 ? pageSize : LittleEndianAt<quint16>(mdb->pg_buf, slotTable + 2 * (row - 1)) & kRowOffsetMask;
    slot.onPage = slot.start >= slotTable + 2 * rows && slot.start <= slot.end && slot.end <= pageSize;
    return true;
}

bool IsDataPageOf(const MdbHandle* mdb, const MdbTableDef* definition)
{
    return mdb->pg_buf[0] == MDB_PAGE_DATA && LittleEndianAt<quint32>(mdb->pg_buf, 4) == definition->entry->table_pg;
}

// Follows a moved row to where it now lies: that page is loaded, and slot describes the row there.
// Where a row was moved to, its deleted flag only keeps scans away.
bool FollowMoves(MdbHandle* mdb, const MdbTableDef* definition, RowSlot& slot)
{
    for (int moves = 0; slot.flags & kMovedFlag; ++moves) {
        if (moves == kMostMoves || !slot.onPage || slot.end - slot.start < 4)
            return false;
        const unsigned char* pointer = mdb->pg_buf + slot.start;
        const int row = pointer[0];
        const guint32 page = pointer[1] | pointer[2] << 8 | pointer[3] << 16;
        if (!LoadPage(mdb, page) || !IsDataPageOf(mdb, definition) || !ReadSlot(mdb, row, slot))
            return false;
    }
    return slot.onPage;
}

// A text of the page's bytes, converted by libmdb from the file's encoding (Jet 4: UCS-2, maybe
// compressed; Jet 3: the code page) into UTF-8. The room given is enough for the longest result,
// so that nothing is cut off.
QString DecodeText(MdbHandle* mdb, const char* bytes, int size)
{
    if (size == 0)
        return QStringLiteral("");
    std::vector<char> text(static_cast<size_t>(size) * 3 + 8);
    const int length = mdb_unicode2ascii(mdb, bytes, static_cast<size_t>(size), text.data(), text.size());
    return QString::fromUtf8(text.data(), length);
}

// A memo or OLE value: the row holds its length and where its bytes lie (in the row itself or on
// long-value pages). libmdb's reader gives fewer bytes, silently, when a page it is pointed at
// does not read; the length the row gives tells. The column's bound buffer and its note of the
// value's place are what libmdb's reader reads from.
bool ReadLongValue(MdbHandle* mdb, MdbColumn* column, int start, int size, QByteArray& bytes)
{
    if (size == 0) {
        bytes = QByteArray("");
        return true;
    }
    if (size < MDB_MEMO_OVERHEAD)
        return false;
    // The two highest bits of the length say where the bytes lie.
    const quint32 length = LittleEndianAt<quint32>(mdb->pg_buf, start) & 0x3fffffff;
    column->cur_value_start = start;
    column->cur_value_len = size;
    std::memcpy(column->bind_ptr, mdb->pg_buf + start, MDB_MEMO_OVERHEAD);
    size_t read = 0;
    void* value = mdb_ole_read_full(mdb, column, &read);
    const bool whole = value && read >= length;
    if (whole)
        bytes = QByteArray(static_cast<const char*>(value), static_cast<qsizetype>(length));
    g_free(value);
    return whole;
}

// Reads one value of the row in libmdb's page buffer into value; false when it does not read.
bool ReadValue(MdbHandle* mdb, MdbColumn* column, const JetRow::Value& field, int rowStart, QVariant& value)
{
    // A yes/no value is the null bit itself.
    if (column->col_type == MDB_BOOL) {
        value = field.present;
        return true;
    }
    value = QVariant();
    if (!field.present)
        return true;
    const unsigned char* page = mdb->pg_buf;
    const int start = rowStart + field.start;
    if (field.size < FixedWidth(column->col_type))
        return false;
    switch (column->col_type) {
    case MDB_BYTE:
        value = static_cast<qint64>(page[start]);
        return true;
    case MDB_INT:
        value = static_cast<qint64>(LittleEndianAt<qint16>(page, start));
        return true;
    case MDB_LONGINT:
        value = static_cast<qint64>(LittleEndianAt<qint32>(page, start));
        return true;
    case MDB_FLOAT:
        value = static_cast<double>(LittleEndianAt<float>(page, start));
        return true;
    case MDB_DOUBLE:
        value = LittleEndianAt<double>(page, start);
        return true;
    case MDB_MONEY:
        // Ten-thousandths of the unit.
        value = static_cast<double>(LittleEndianAt<qint64>(page, start)) / 10000.0;
        return true;
    case MDB_DATETIME: {
        // No date Access can hold lies outside what FromSerial reads.
        const QDateTime date = DateText::FromSerial(LittleEndianAt<double>(page, start));
        value = date;
        return date.isValid();
    }
    case MDB_BINARY:
        value = QByteArray(reinterpret_cast<const char*>(page + start), field.size);
        return true;
    case MDB_OLE: {
        QByteArray bytes;
        const bool read = ReadLongValue(mdb, column, start, field.size, bytes);
        value = bytes;
        return read;
    }
    case MDB_MEMO: {
        QByteArray bytes;
        const bool read = ReadLongValue(mdb, column, start, field.size, bytes);
        value = DecodeText(mdb, bytes.constData(), static_cast<int>(bytes.size()));
        return read;
    }
    case MDB_TEXT:
        value = DecodeText(mdb, reinterpret_cast<const char*>(page + start), field.size);
        return true;
    case MDB_NUMERIC:
        value = TakeText(mdb_numeric_to_string(mdb, start, column->col_scale, column->col_prec));
        return true;
    case MDB_REPID:
        value = TakeText(mdb_col_to_string(mdb, mdb->pg_buf, start, MDB_REPID, field.size));
        return true;
    default:
        return false;
    }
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
            const QString columnName = QString::fromUtf8(column->name);
            const QString type = TypeWord(column->col_type);
            if (type.isEmpty()) {
                error = QStringLiteral("“%1”表的“%2”字段是本程序不能转换的类型（%3）")
                            .arg(name, columnName, UnknownTypeName(column->col_type));
                mdb_free_tabledef(definition);
                return false;
            }
            table.columns.push_back({columnName, type});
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
    const std::unique_ptr<MdbTableDef, decltype(&mdb_free_tabledef)> definition(
        mdb_read_table_by_name(mdb, const_cast<gchar*>(name.constData()), MDB_TABLE), mdb_free_tabledef);
    if (!definition || !mdb_read_columns(definition.get())) {
        error = QStringLiteral("读不出“%1”表，文件可能已经损坏").arg(table.name);
        return false;
    }
    const guint columnCount = definition->num_cols;
    // Where each column lies in the rows. An OLE or memo value is read through a bound buffer.
    std::vector<JetRow::Column> places(columnCount);
    std::vector<MdbColumn*> columns(columnCount);
    std::vector<std::vector<char>> longValueBuffers;
    for (guint c = 0; c < columnCount; ++c) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(definition->columns, c));
        JetRow::Column& place = places[c];
        place.number = column->col_num;
        if (column->col_type == MDB_BOOL) {
            place.kind = JetRow::Column::Kind::Bit;
        } else if (column->is_fixed) {
            place.kind = JetRow::Column::Kind::Fixed;
            place.fixedOffset = column->fixed_offset;
            place.width = column->col_size;
        } else {
            place.kind = JetRow::Column::Kind::Variable;
            place.variableIndex = static_cast<int>(column->var_col_num);
        }
        if (column->col_type == MDB_OLE || column->col_type == MDB_MEMO) {
            longValueBuffers.emplace_back(mdb->bind_size, '\0');
            mdb_bind_column(definition.get(), static_cast<int>(c) + 1, longValueBuffers.back().data(), nullptr);
        }
        columns[c] = column;
    }
    const JetRow::Layout layout = IS_JET3(mdb) ? JetRow::Layout::Jet3 : JetRow::Layout::Jet4;
    const bool hasVariableColumns = definition->num_var_cols > 0;
    // The map of the table's pages holds at least its kind and a first page or a map page.
    if (!definition->usage_map || definition->map_sz < 5) {
        error = QStringLiteral("读不出“%1”表的页面分配，文件可能已经损坏").arg(table.name);
        return false;
    }

    qint64 rows = 0;
    std::vector<JetRow::Value> fields;
    QVariantList values;
    const auto damagedRow = [&] {
        error = QStringLiteral("“%1”表的第 %2 条记录读不出，文件可能已经损坏").arg(table.name).arg(rows + 1);
        return false;
    };
    // Rows in stored order: page by page as the table's map lists them, and on each page slot by
    // slot; a moved row is read where its pointer stands, as Access reads it.
    for (guint32 page = 0;;) {
        const gint32 next = mdb_map_find_next(mdb, definition->usage_map, definition->map_sz, page);
        if (next == 0)
            break;
        if (next < 0 || !LoadPage(mdb, static_cast<guint32>(next))) {
            error = QStringLiteral("读不出“%1”表的数据页，文件可能已经损坏").arg(table.name);
            return false;
        }
        page = static_cast<guint32>(next);
        // The map may still list a page that has since been freed or given to another table; it
        // holds none of this table's rows.
        if (!IsDataPageOf(mdb, definition.get()))
            continue;
        const int rowsOnPage = RowCountOnPage(mdb);
        for (int s = 0; s < rowsOnPage; ++s) {
            RowSlot slot;
            if (!ReadSlot(mdb, s, slot))
                return damagedRow();
            if (slot.flags & kDeletedFlag)
                continue;
            const bool moved = slot.flags & kMovedFlag;
            if (moved ? !FollowMoves(mdb, definition.get(), slot) : !slot.onPage)
                return damagedRow();
            if (!JetRow::Split(mdb->pg_buf + slot.start, slot.end - slot.start, layout, hasVariableColumns, places,
                               fields))
                return damagedRow();
            values.resize(static_cast<qsizetype>(columnCount));
            for (guint c = 0; c < columnCount; ++c) {
                if (!ReadValue(mdb, columns[c], fields[c], slot.start, values[static_cast<qsizetype>(c)]))
                    return damagedRow();
            }
            ++rows;
            if (!takeRow(values))
                return false;
            if (moved && !LoadPage(mdb, page)) {
                error = QStringLiteral("读不出“%1”表的数据页，文件可能已经损坏").arg(table.name);
                return false;
            }
        }
    }
    return true;
}
