#pragma once

#include <QFile>
#include <QString>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace orcus {
class zip_archive;
}

// The parts of an .xlsx file, which is a zip archive. The archive's own directory is checked
// before orcus inflates anything: its sizes come from the file and are not to be trusted, so a
// part is refused when it claims more than a sane size or a compression no deflate stream can
// reach, and what comes out is checked against the recorded CRC. Reasons are in Chinese and do
// not name the file; the caller does.
class XlsxPackage
{
public:
    // Parts larger than this are refused rather than inflated into memory.
    static constexpr quint64 kMaxPartSize = 512ull * 1024 * 1024;

    XlsxPackage();
    ~XlsxPackage();
    XlsxPackage(const XlsxPackage&) = delete;
    XlsxPackage& operator=(const XlsxPackage&) = delete;

    bool Open(const QString& path, QString& reason);

    // Part names compare case-insensitively, as the packaging rules say.
    bool Contains(const std::string& part) const;
    // The part's bytes followed by one zero byte: orcus's XML parser looks one byte past the
    // end of what it is given, so content.size() - 1 bytes are to be parsed.
    bool Read(const std::string& part, std::vector<unsigned char>& content, QString& reason) const;

private:
    struct Entry
    {
        std::string name;
        quint16 flags = 0;
        quint16 method = 0;
        quint32 crc = 0;
        quint64 compressedSize = 0;
        quint64 size = 0;
        quint64 headerOffset = 0;
    };
    class Stream;

    bool ReadDirectory(QString& reason);
    const Entry* Find(const std::string& part) const;

    QFile m_file;
    const uchar* m_data = nullptr;
    quint64 m_size = 0;
    std::vector<uchar> m_copy; // when the file cannot be mapped
    std::unordered_map<std::string, Entry> m_entries; // by lower-case name
    std::unique_ptr<Stream> m_stream;
    std::unique_ptr<orcus::zip_archive> m_archive;
};
