#include "XlsxPackage.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <stdexcept>

namespace {

constexpr quint32 kEndOfDirectorySignature = 0x06054b50;
constexpr quint32 kDirectoryEntrySignature = 0x02014b50;
constexpr quint64 kEndOfDirectorySize = 22;
constexpr quint64 kDirectoryEntrySize = 46;
constexpr quint64 kLocalHeaderSize = 30;
// Deflate cannot expand data by more than 1032 to 1; a part claiming more is not deflate.
constexpr quint64 kMaxDeflateRatio = 1032;

quint16 Get16(const uchar* p)
{
    return static_cast<quint16>(p[0] | (p[1] << 8));
}

quint32 Get32(const uchar* p)
{
    return static_cast<quint32>(p[0]) | (static_cast<quint32>(p[1]) << 8) | (static_cast<quint32>(p[2]) << 16)
        | (static_cast<quint32>(p[3]) << 24);
}

std::string Lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

QString PartText(const std::string& part)
{
    return QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size()));
}

} // namespace

// The archive as orcus reads it, over the mapped file. Every access is bounds-checked so that
// offsets taken from a damaged directory end in an exception instead of a stray read.
class XlsxPackage::Stream : public orcus::zip_archive_stream
{
public:
    Stream(const uchar* data, quint64 size)
        : m_data(data)
        , m_size(size)
    {
    }

    size_t size() const override { return m_size; }
    size_t tell() const override { return m_position; }
    void seek(size_t position) override
    {
        if (position > m_size)
            throw std::out_of_range("seek past the end of the archive");
        m_position = position;
    }
    void read(unsigned char* buffer, size_t length) const override
    {
        if (length > m_size - m_position)
            throw std::out_of_range("read past the end of the archive");
        if (length)
            std::memcpy(buffer, m_data + m_position, length);
        m_position += length;
    }

private:
    const uchar* m_data;
    size_t m_size;
    mutable size_t m_position = 0;
};

XlsxPackage::XlsxPackage() = default;

XlsxPackage::~XlsxPackage()
{
    // The archive reads through the stream, and the stream reads the mapping.
    m_archive.reset();
    m_stream.reset();
}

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
        if (static_cast<quint64>(all.size()) != m_size) {
            reason = QStringLiteral("文件读取失败（%1）").arg(m_file.errorString());
            return false;
        }
        m_copy.assign(all.begin(), all.end());
        m_data = m_copy.data();
    }
    if (!ReadDirectory(reason))
        return false;
    try {
        m_stream = std::make_unique<Stream>(m_data, m_size);
        m_archive = std::make_unique<orcus::zip_archive>(m_stream.get());
        m_archive->load();
    } catch (...) {
        reason = QStringLiteral("文件不完整或已损坏（压缩包目录无法读取）");
        return false;
    }
    return true;
}

// Reads the central directory the way orcus does (the last end-of-directory record, then the
// entries while their signature holds, the first entry of a name winning), so that the sizes
// checked here are the ones orcus will allocate for.
bool XlsxPackage::ReadDirectory(QString& reason)
{
    const QString damaged = QStringLiteral("文件不完整或已损坏（不是完整的 .xlsx 压缩包）");
    // The record may sit behind a comment of up to 65,535 bytes; orcus scans from the very end.
    const quint64 searchFloor = m_size > 0xffff + kEndOfDirectorySize ? m_size - 0xffff - kEndOfDirectorySize : 0;
    quint64 end = m_size;
    bool found = false;
    for (quint64 pos = m_size - 4 + 1; pos-- > searchFloor;) {
        if (Get32(m_data + pos) == kEndOfDirectorySignature) {
            end = pos;
            found = true;
            break;
        }
    }
    if (!found || m_size - end < kEndOfDirectorySize) {
        reason = damaged;
        return false;
    }
    quint64 pos = Get32(m_data + end + 16);
    while (pos <= m_size - 4 && Get32(m_data + pos) == kDirectoryEntrySignature) {
        if (m_size - pos < kDirectoryEntrySize) {
            reason = damaged;
            return false;
        }
        const uchar* p = m_data + pos;
        Entry entry;
        entry.flags = Get16(p + 8);
        entry.method = Get16(p + 10);
        entry.crc = Get32(p + 16);
        entry.compressedSize = Get32(p + 20);
        entry.size = Get32(p + 24);
        const quint64 nameLength = Get16(p + 28);
        const quint64 extraLength = Get16(p + 30);
        const quint64 commentLength = Get16(p + 32);
        entry.headerOffset = Get32(p + 42);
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
        m_entries.emplace(Lower(entry.name), entry);
        pos = next;
    }
    return true;
}

const XlsxPackage::Entry* XlsxPackage::Find(const std::string& part) const
{
    const auto it = m_entries.find(Lower(part));
    return it == m_entries.end() ? nullptr : &it->second;
}

bool XlsxPackage::Contains(const std::string& part) const
{
    return Find(part) != nullptr;
}

bool XlsxPackage::Read(const std::string& part, std::vector<unsigned char>& content, QString& reason) const
{
    content.clear();
    const Entry* entry = Find(part);
    if (!entry || !m_archive) {
        reason = QStringLiteral("缺少其中的 %1").arg(PartText(part));
        return false;
    }
    const QString damaged = QStringLiteral("其中的 %1 已损坏").arg(PartText(entry->name));
    if (entry->flags & 1) {
        reason = QStringLiteral("其中的 %1 已加密，无法读取").arg(PartText(entry->name));
        return false;
    }
    if (entry->method != 0 && entry->method != 8) {
        reason = QStringLiteral("其中的 %1 使用了不支持的压缩方式（%2）")
                     .arg(PartText(entry->name), QString::number(entry->method));
        return false;
    }
    if (entry->size > kMaxPartSize) {
        reason = QStringLiteral("其中的 %1 解压后超过 %2 MB，文件过大，拒绝读取")
                     .arg(PartText(entry->name), QString::number(kMaxPartSize / (1024 * 1024)));
        return false;
    }
    const bool sizesFit = entry->method == 0 ? entry->size == entry->compressedSize
                                             : entry->size <= (entry->compressedSize + 1) * kMaxDeflateRatio;
    if (!sizesFit || entry->headerOffset > m_size || entry->compressedSize > m_size - entry->headerOffset
        || m_size - entry->headerOffset - entry->compressedSize < kLocalHeaderSize) {
        reason = damaged;
        return false;
    }
    if (entry->size == 0) {
        content.push_back(0);
        return true;
    }
    try {
        if (!m_archive->read_file_entry(entry->name, content)) {
            reason = damaged;
            return false;
        }
    } catch (...) {
        content.clear();
        reason = damaged;
        return false;
    }
    // A directory that lies about sizes makes orcus cut the data short or pad it; the CRC
    // tells both apart from the real content.
    if (content.size() < entry->size) {
        content.clear();
        reason = damaged;
        return false;
    }
    // orcus hands out the part with a zero byte after it, which its own parser relies on.
    content.resize(entry->size);
    content.push_back(0);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (quint64 done = 0; done < entry->size;) {
        const uInt chunk = static_cast<uInt>(std::min<quint64>(entry->size - done, 1u << 30));
        crc = crc32(crc, content.data() + done, chunk);
        done += chunk;
    }
    if (crc != entry->crc) {
        content.clear();
        reason = damaged;
        return false;
    }
    return true;
}
