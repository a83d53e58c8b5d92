#pragma once

#include <QFile>
#include <QString>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class ByteSource;

// The parts of an .xlsx file, which is a zip archive, inflated a piece at a time as a reader asks
// for them, so that no part is ever held whole in memory. The archive's own directory is checked
// first: its sizes come from the file and are not to be trusted, so a part is refused when it
// claims more than a sane size or a compression no deflate stream can reach, and what comes out
// is held to the recorded size and CRC. An archive that names one part twice (exactly, or
// differing in letter case, or in "\" against "/") is damaged: which of them a program reads
// would be anyone's guess. Reasons are in Chinese and do not name the file; the caller does.
class XlsxPackage
{
public:
    // Parts larger than this are refused.
    static constexpr quint64 kMaxPartSize = 512ull * 1024 * 1024;

    XlsxPackage();
    ~XlsxPackage();
    XlsxPackage(const XlsxPackage&) = delete;
    XlsxPackage& operator=(const XlsxPackage&) = delete;

    bool Open(const QString& path, QString& reason);

    // Part names compare case-insensitively, as the packaging rules say, and with "\" as "/", as
    // the programs that write such names mean them.
    bool Contains(const std::string& part) const;
    // The part's size inflated, and the bytes it takes in the file, as the directory records
    // them; 0 for a part that is missing.
    quint64 PartSize(const std::string& part) const;
    quint64 StoredSize(const std::string& part) const;
    // The part's bytes, read through; a source that fails says why when it is read. Answers
    // nullptr with the reason when the part is missing or cannot be read at all.
    std::unique_ptr<ByteSource> OpenPart(const std::string& part, QString& reason) const;
    // The whole part, for the small ones.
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
    class PartReader;

    bool ReadDirectory(QString& reason);
    const Entry* Find(const std::string& part) const;

    QFile m_file;
    const uchar* m_data = nullptr;
    quint64 m_size = 0;
    std::vector<uchar> m_copy; // when the file cannot be mapped
    std::unordered_map<std::string, Entry> m_entries; // by normalised name
};
