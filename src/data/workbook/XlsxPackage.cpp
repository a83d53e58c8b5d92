/*
 * Opens a zip archive by mapping it, or by copying it into memory when mapping fails, and reads
 * its central directory into a map keyed by normalised part name. Every lookup (Contains,
 * PartSize, StoredSize, OpenPart) goes through that same normalised key, so "XL\Workbook.xml" and
 * "xl/workbook.xml" reach one entry. OpenPart checks an entry's flags, method, claimed sizes and
 * local header against the file before any byte is read. It then hands out a PartReader that
 * inflates on demand and holds the output to the directory's size and CRC. Read drains such a
 * reader into a vector for small parts.
 */
#include "XlsxPackage.h"

#include "ByteSource.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// Signatures and fixed lengths of the three zip records read here; each length is the record
// before its variable name, extra and comment fields.
constexpr quint32 kEndOfDirectorySignature = 0x06054b50;
constexpr quint32 kDirectoryEntrySignature = 0x02014b50;
constexpr quint32 kLocalHeaderSignature = 0x04034b50;
constexpr quint64 kEndOfDirectorySize = 22;
constexpr quint64 kDirectoryEntrySize = 46;
constexpr quint64 kLocalHeaderSize = 30;
// Deflate cannot expand data by more than 1032 to 1; a part claiming more is not deflate.
constexpr quint64 kMaxDeflateRatio = 1032;

// Zip fields are little-endian: bytes 0x34 0x12 give 0x1234. Callers must make sure the bytes lie
// inside the file.
quint16 Get16(const uchar* p)
{
    return static_cast<quint16>(p[0] | (p[1] << 8));
}

// Each byte is widened to quint32 before shifting, so the top byte cannot overflow a signed int.
quint32 Get32(const uchar* p)
{
    return static_cast<quint32>(p[0]) | (static_cast<quint32>(p[1]) << 8) | (static_cast<quint32>(p[2]) << 16)
        | (static_cast<quint32>(p[3]) << 24);
}

// The name a part is looked up by.
std::string Normalised(std::string name)
{
    // Only ASCII letters are folded, byte by byte, so other UTF-8 letters compare exactly:
    // "XL\Worksheets\Sheet1.XML" becomes "xl/worksheets/sheet1.xml".
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == '\\')
            c = '/';
    }
    return name;
}

QString PartText(const std::string& part)
{
    return QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size()));
}

QString Damaged(const std::string& part)
{
    return QStringLiteral("其中的 %1 已损坏").arg(PartText(part));
}

} // namespace

// Inflates one entry into the reader's buffers as they ask, holding it to its recorded size and
// CRC: more bytes, fewer, or other ones are a damaged part.
class XlsxPackage::PartReader : public ByteSource
{
public:
    // For deflate (method 8) the raw stream is set up with negative window bits, because zip
    // entries carry no zlib header, and its input is the whole compressed range at once. A failed
    // inflateInit2 leaves m_ready false, so every Read fails. Stored entries (method 0) need no
    // setup; OpenPart builds readers for no other method.
    PartReader(const uchar* data, const Entry& entry)
        : m_data(data)
        , m_entry(entry)
    {
        if (m_entry.method == 8) {
            std::memset(&m_stream, 0, sizeof m_stream);
            m_ready = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK;
            m_stream.next_in = const_cast<Bytef*>(m_data);
            m_stream.avail_in = static_cast<uInt>(m_entry.compressedSize);
        } else {
            m_ready = true;
        }
    }
    // inflateEnd runs only for a stream that inflateInit2 actually set up.
    ~PartReader() override
    {
        if (m_entry.method == 8 && m_ready)
            inflateEnd(&m_stream);
    }
    // Not copyable: a copy would share zlib's internal state with the original, and both would end
    // it.
    PartReader(const PartReader&) = delete;
    PartReader& operator=(const PartReader&) = delete;

    // Returns up to capacity bytes, 0 once the recorded size has been produced and verified, or -1
    // on failure, and keeps returning -1 after that. With size 100 and capacity 64, the first call
    // gives 64, the second 36, and the third checks the stream's end and CRC and gives 0.
    qint64 Read(char* buffer, qint64 capacity) override
    {
        if (m_failed || !m_ready)
            return Failed();
        const quint64 left = m_entry.size - m_produced;
        if (left == 0)
            return Finish() ? 0 : Failed();
        // A negative capacity counts as 0. want never exceeds left, so m_produced never passes the
        // recorded size.
        const quint64 want = std::min<quint64>(left, static_cast<quint64>(std::max<qint64>(capacity, 0)));
        quint64 got = 0;
        if (m_entry.method == 0) {
            // Stored bytes are copied straight from the file. OpenPart has checked that
            // compressedSize, equal to size for this method, lies inside it.
            std::memcpy(buffer, m_data + m_produced, want);
            got = want;
        } else {
            m_stream.next_out = reinterpret_cast<Bytef*>(buffer);
            // avail_out is a uInt, so one call asks for at most 1 GiB whatever the caller's
            // capacity.
            m_stream.avail_out = static_cast<uInt>(std::min<quint64>(want, 1u << 30));
            int result = Z_OK;
            // A block may consume input and give nothing yet; no progress at all is damage.
            while (got == 0 && result == Z_OK) {
                const uInt inputBefore = m_stream.avail_in;
                result = inflate(&m_stream, Z_NO_FLUSH);
                // got is what this call has written so far, measured from the start of the
                // caller's buffer.
                got = static_cast<quint64>(reinterpret_cast<char*>(m_stream.next_out) - buffer);
                // A Z_OK that neither consumed input nor wrote output would loop forever, so it is
                // taken as damage.
                if (got == 0 && result == Z_OK && m_stream.avail_in == inputBefore)
                    return Failed();
            }
            // Ending before the recorded size, or failing, is damage.
            if ((result != Z_OK && result != Z_STREAM_END)
                || (result == Z_STREAM_END && m_produced + got < m_entry.size))
                return Failed();
            // Output is capped at the bytes left, so Z_STREAM_END here means the stream ended
            // exactly at the recorded size, and Finish need not probe it.
            m_ended = result == Z_STREAM_END;
        }
        // The CRC runs over the inflated bytes in order, so Finish can compare it with the
        // directory's value.
        m_crc = crc32(m_crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(got));
        m_produced += got;
        return static_cast<qint64>(got);
    }

    QString FailureReason() const override { return Damaged(m_entry.name); }

private:
    // Latches the failure so every later Read fails as well.
    qint64 Failed()
    {
        m_failed = true;
        return -1;
    }

    // At the recorded size: the stream must end there, and its CRC must be the recorded one.
    bool Finish()
    {
        // Once verified, further calls at the end answer 0 without probing zlib again.
        if (m_finished)
            return true;
        if (m_entry.method == 8 && !m_ended) {
            // Offers one byte of room. A stream that ends here returns Z_STREAM_END and writes
            // nothing. One that still has data fills the byte, so it is longer than recorded.
            Bytef extra = 0;
            m_stream.next_out = &extra;
            m_stream.avail_out = 1;
            if (inflate(&m_stream, Z_NO_FLUSH) != Z_STREAM_END || m_stream.avail_out == 0)
                return false;
        }
        // Stored parts are held to the CRC as well as deflated ones.
        if (m_crc != m_entry.crc)
            return false;
        m_finished = true;
        return true;
    }

    const uchar* m_data;
    Entry m_entry;
    z_stream m_stream {};
    bool m_ready = false, m_failed = false, m_ended = false, m_finished = false;
    quint64 m_produced = 0;
    // Starts at zlib's initial CRC value.
    uLong m_crc = crc32(0L, Z_NULL, 0);
};

XlsxPackage::XlsxPackage() = default;
XlsxPackage::~XlsxPackage() = default;

// m_data points either into the mapping, which m_file owns, or into m_copy, and stays valid while
// the package lives. A file shorter than one end-of-directory record is refused before mapping.
bool XlsxPackage::Open(const QString& path, QString& reason)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        reason = QStringLiteral("文件打不开（%1）").arg(m_file.errorString());
        return false;
    }
    m_size = static_cast<quint64>(m_file.size());
    if (m_size < kEndOfDirectorySize) {
        reason = QStringLiteral("文件不完整或已损坏（不是完整的 .xlsx 压缩包）");
        return false;
    }
    m_data = m_file.map(0, m_file.size());
    if (!m_data) {
        // Some file systems cannot map; reading the whole file is the fallback.
        const QByteArray all = m_file.readAll();
        // A short read would let the directory scan run past the bytes, so anything less than the
        // file's size fails.
        if (static_cast<quint64>(all.size()) != m_size) {
            reason = QStringLiteral("文件读取失败（%1）").arg(m_file.errorString());
            return false;
        }
        m_copy.assign(all.begin(), all.end());
        m_data = m_copy.data();
    }
    return ReadDirectory(reason);
}

// Reads the central directory: the last end-of-directory record, then the entries while their
// signature holds.
bool XlsxPackage::ReadDirectory(QString& reason)
{
    const QString damaged = QStringLiteral("文件不完整或已损坏（不是完整的 .xlsx 压缩包）");
    // The record may sit behind a comment of up to 65,535 bytes.
    const quint64 searchFloor = m_size > 0xffff + kEndOfDirectorySize ? m_size - 0xffff - kEndOfDirectorySize : 0;
    quint64 end = m_size;
    bool found = false;
    // Scans backward from the last offset where four bytes fit, so the signature nearest the end
    // wins. The decrement in the condition lets pos reach searchFloor itself without unsigned
    // wrap. For a 100-byte file, pos starts at 96 and a comment-less record sits at 78.
    for (quint64 pos = m_size - 4 + 1; pos-- > searchFloor;) {
        if (Get32(m_data + pos) == kEndOfDirectorySignature) {
            end = pos;
            found = true;
            break;
        }
    }
    // All 22 bytes of the record must lie inside the file, as the read at offset 16 needs.
    if (!found || m_size - end < kEndOfDirectorySize) {
        reason = damaged;
        return false;
    }
    // Offset 16 of the end record gives where the directory starts. Entries are read from there in
    // a row while the signature matches; the record's entry count is not used.
    quint64 pos = Get32(m_data + end + 16);
    // m_size is at least 22 here, so m_size - 4 cannot wrap, and the signature read stays inside
    // the file.
    while (pos <= m_size - 4 && Get32(m_data + pos) == kDirectoryEntrySignature) {
        if (m_size - pos < kDirectoryEntrySize) {
            reason = damaged;
            return false;
        }
        const uchar* p = m_data + pos;
        Entry entry;
        // Offsets inside a directory entry: flags at 8, method 10, CRC 16, stored and inflated
        // sizes 20 and 24, name, extra and comment lengths 28, 30 and 32, local header offset 42.
        entry.flags = Get16(p + 8);
        entry.method = Get16(p + 10);
        entry.crc = Get32(p + 16);
        entry.compressedSize = Get32(p + 20);
        entry.size = Get32(p + 24);
        const quint64 nameLength = Get16(p + 28);
        const quint64 extraLength = Get16(p + 30);
        const quint64 commentLength = Get16(p + 32);
        entry.headerOffset = Get32(p + 42);
        // next is where the following entry starts. Keeping it within the file also keeps the name
        // bytes read below inside it.
        const quint64 next = pos + kDirectoryEntrySize + nameLength + extraLength + commentLength;
        if (next > m_size) {
            reason = damaged;
            return false;
        }
        entry.name.assign(reinterpret_cast<const char*>(p + kDirectoryEntrySize), nameLength);
        if (entry.name.find('\0') != std::string::npos) {
            reason = damaged;
            return false;
        }
        const std::string key = Normalised(entry.name);
        // Keys are normalised, so entries differing only in case or slash direction collide here.
        // The message quotes the second name as written.
        if (!m_entries.emplace(key, entry).second) {
            reason = QStringLiteral("文件已损坏（压缩包中有两个同名的部分“%1”）").arg(PartText(entry.name));
            return false;
        }
        pos = next;
    }
    return true;
}

const XlsxPackage::Entry* XlsxPackage::Find(const std::string& part) const
{
    const auto it = m_entries.find(Normalised(part));
    return it == m_entries.end() ? nullptr : &it->second;
}

bool XlsxPackage::Contains(const std::string& part) const
{
    return Find(part) != nullptr;
}

quint64 XlsxPackage::PartSize(const std::string& part) const
{
    const Entry* entry = Find(part);
    return entry ? entry->size : 0;
}

quint64 XlsxPackage::StoredSize(const std::string& part) const
{
    const Entry* entry = Find(part);
    return entry ? entry->compressedSize : 0;
}

// Checks run in order, and each sets reason and returns nullptr: missing, encrypted (bit 0 of the
// flags), unknown method, too large once inflated, then sizes or a local header that do not fit
// the file.
std::unique_ptr<ByteSource> XlsxPackage::OpenPart(const std::string& part, QString& reason) const
{
    const Entry* entry = Find(part);
    if (!entry) {
        reason = QStringLiteral("缺少其中的 %1").arg(PartText(part));
        return nullptr;
    }
    if (entry->flags & 1) {
        reason = QStringLiteral("其中的 %1 已加密，无法读取").arg(PartText(entry->name));
        return nullptr;
    }
    if (entry->method != 0 && entry->method != 8) {
        reason = QStringLiteral("其中的 %1 使用了不支持的压缩方式（%2）")
                     .arg(PartText(entry->name), QString::number(entry->method));
        return nullptr;
    }
    if (entry->size > kMaxPartSize) {
        reason = QStringLiteral("其中的 %1 解压后超过 %2 MB，文件过大，拒绝读取")
                     .arg(PartText(entry->name), QString::number(kMaxPartSize / (1024 * 1024)));
        return nullptr;
    }
    // A stored part must inflate to exactly what it takes. A deflated one may claim at most
    // kMaxDeflateRatio per stored byte, with one byte of slack: a 10-byte part may claim up to 11
    // × 1032 = 11,352 bytes.
    const bool sizesFit = entry->method == 0 ? entry->size == entry->compressedSize
                                             : entry->size <= (entry->compressedSize + 1) * kMaxDeflateRatio;
    // headerOffset > m_size is tested first so the subtraction after it cannot wrap.
    if (!sizesFit || entry->headerOffset > m_size || m_size - entry->headerOffset < kLocalHeaderSize
        || Get32(m_data + entry->headerOffset) != kLocalHeaderSignature) {
        reason = Damaged(entry->name);
        return nullptr;
    }
    const uchar* header = m_data + entry->headerOffset;
    // The data follows the local header's own name and extra fields, at 26 and 28. Their lengths
    // may differ from the directory's, so they are read here.
    const quint64 dataOffset = entry->headerOffset + kLocalHeaderSize + Get16(header + 26) + Get16(header + 28);
    // Written as a subtraction so a huge compressedSize cannot overflow a sum.
    if (dataOffset > m_size || entry->compressedSize > m_size - dataOffset) {
        reason = Damaged(entry->name);
        return nullptr;
    }
    // The reader copies the entry but points into m_data, so it must not outlive the package.
    return std::make_unique<PartReader>(m_data + dataOffset, *entry);
}

// Drains the source 64 KiB at a time. On any failure content is left empty and reason comes from
// the source, naming the damaged part.
bool XlsxPackage::Read(const std::string& part, std::vector<unsigned char>& content, QString& reason) const
{
    content.clear();
    const std::unique_ptr<ByteSource> source = OpenPart(part, reason);
    if (!source)
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 got = source->Read(buffer, sizeof buffer);
        if (got < 0) {
            content.clear();
            reason = source->FailureReason();
            return false;
        }
        if (got == 0)
            return true;
        content.insert(content.end(), buffer, buffer + got);
    }
}
