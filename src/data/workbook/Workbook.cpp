/*
 * Picks the reader or writer by file extension and guards both directions. Before reading, the
 * file's first bytes are checked against the format its name promises, so a renamed file, an old
 * or encrypted workbook, or a web page gets its own message. Before writing, sheet names are
 * checked against Excel's rules and against each other. Both readers are used through the same
 * Open, SheetNames and ReadSheet calls.
 */
#include "Workbook.h"

#include "XlsReader.h"
#include "XlsWriter.h"
#include "XlsxReader.h"
#include "XlsxWriter.h"

#include <QFile>
#include <QFileInfo>

namespace Workbook {

// Each factory sets only the type and its matching field; the others keep their defaults, so a
// text cell has integer 0 and an invalid date.
Cell Cell::FromText(const QString& value)
{
    Cell cell;
    cell.type = Text;
    cell.text = value;
    return cell;
}

Cell Cell::FromInteger(qint64 value)
{
    Cell cell;
    cell.type = Integer;
    cell.integer = value;
    return cell;
}

Cell Cell::FromNumber(double value)
{
    Cell cell;
    cell.type = Number;
    cell.number = value;
    return cell;
}

Cell Cell::FromDate(const QDateTime& value)
{
    Cell cell;
    cell.type = Date;
    cell.date = value;
    return cell;
}

namespace {

enum class Format
{
    Xls,
    Xlsx,
    Unknown,
};

// Only the last suffix counts, and case is ignored: "名单.XLS" is Xls, while "a.xls.bak" is Unknown.
Format FormatOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"xls")
        return Format::Xls;
    if (suffix == u"xlsx")
        return Format::Xlsx;
    return Format::Unknown;
}

// Messages name the file by its name alone, not its full path.
QString ReadError(const QString& path, const QString& reason)
{
    return QStringLiteral("无法读取“%1”：%2").arg(QFileInfo(path).fileName(), reason);
}

QString WriteError(const QString& path, const QString& reason)
{
    return QStringLiteral("无法写入“%1”：%2").arg(QFileInfo(path).fileName(), reason);
}

// An empty suffix covers names with no dot as well as names that end in one.
QString UnknownFormatReason(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return QStringLiteral("文件名没有扩展名，无法确定工作簿格式（应为 .xls 或 .xlsx）");
    return QStringLiteral("不支持扩展名为“.%1”的文件（只支持 .xls 和 .xlsx 工作簿）").arg(suffix);
}

// What a file holds, going by its first bytes, for a message that says what is wrong when
// the name promises one format and the content is another. A renamed file is never read as
// the other format: the user is told to fix the name, so that what we read is what they see.
bool CheckContent(const QString& path, Format format, QString& error)
{
    // exists is asked before open, so that a missing file gets its own message rather than Qt's
    // error string.
    QFile file(path);
    if (!file.exists()) {
        error = ReadError(path, QStringLiteral("文件不存在"));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = ReadError(path, QStringLiteral("文件打不开（%1）").arg(file.errorString()));
        return false;
    }
    // 512 bytes are enough for the container signatures and for the start of an HTML or XML file.
    const QByteArray head = file.read(512);
    file.close();
    if (head.isEmpty()) {
        error = ReadError(path, QStringLiteral("文件是空的，不是 Excel 工作簿"));
        return false;
    }
    static const QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    const bool isOle = head.startsWith(ole);
    const bool isZip = head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06");
    // An old workbook is too old whatever its name says.
    const XlsReader::Content content = isOle || !isZip ? XlsReader::Inspect(path) : XlsReader::Content::Unknown;
    if (content == XlsReader::Content::TooOld) {
        error = ReadError(path, XlsReader::TooOldReason());
        return false;
    }
    if (isOle) {
        // Encryption is checked before the name, so a password-protected file says so under either
        // extension.
        if (content == XlsReader::Content::Encrypted) {
            error
                = ReadError(path, QStringLiteral("文件设置了打开密码（已加密），请先在 Excel 中取消密码、保存后再试"));
            return false;
        }
        // Under a .xls name, any OLE file that is neither encrypted nor too old passes here;
        // OpenContainer reports it later if it holds no workbook.
        if (format == Format::Xls)
            return true;
        error = ReadError(path,
                          content == XlsReader::Content::OtherDocument
                              ? QStringLiteral("文件内容是其他 Office 文档，不是 Excel 工作簿")
                              : QStringLiteral("文件内容是 Excel 97-2003（.xls）格式，与扩展名 .xlsx 不符，"
                                               "请把扩展名改为 .xls 后再试"));
        return false;
    }
    if (isZip) {
        if (format == Format::Xlsx)
            return true;
        // Opening the zip as an .xlsx tells a renamed workbook apart from any other zip; the
        // probe's own error text is not needed.
        XlsxReader probe;
        QString ignored;
        error = ReadError(path,
                          probe.Open(path, ignored)
                              ? QStringLiteral("文件内容是 Excel 2007 及以后（.xlsx）格式，与扩展名 .xls 不符，"
                                               "请把扩展名改为 .xlsx 后再试")
                              : QStringLiteral("文件内容是 zip 压缩包，不是 Excel 工作簿"));
        return false;
    }
    // Web pages and XML saved under an Excel name are common exports from other systems.
    const QByteArray lower = head.toLower();
    if (lower.contains("<html") || lower.contains("<table") || lower.contains("<!doctype html")) {
        error = ReadError(path,
                          QStringLiteral("文件内容是网页（HTML），不是真正的 Excel 工作簿，"
                                         "请用 Excel 打开后另存为 .xlsx 再试"));
        return false;
    }
    if (lower.contains("<?xml")) {
        error = ReadError(path,
                          QStringLiteral("文件内容是 XML 文本，不是 .xls 或 .xlsx 工作簿，"
                                         "请用 Excel 打开后另存为 .xlsx 再试"));
        return false;
    }
    error = ReadError(path, QStringLiteral("文件内容无法识别，不是 Excel 工作簿"));
    return false;
}

// Instantiated for XlsReader and XlsxReader, which share Open and SheetNames.
template <typename Reader> bool ListSheets(const QString& path, QStringList& names, QString& error)
{
    Reader reader;
    if (!reader.Open(path, error))
        return false;
    names = reader.SheetNames();
    return true;
}

template <typename Reader>
bool ReadWith(const QString& path, const QString& sheetName, Sheet& sheet, QString& error, const ReadProgress& progress)
{
    Reader reader;
    if (!reader.Open(path, error))
        return false;
    // Excel treats sheet names alike whatever their case; an exact match still comes first.
    const QStringList names = reader.SheetNames();
    // indexOf finds an exact match. Only when there is none does the loop take the first name that
    // is equal apart from case.
    qsizetype found = names.indexOf(sheetName);
    for (qsizetype i = 0; found < 0 && i < names.size(); ++i) {
        if (names[i].compare(sheetName, Qt::CaseInsensitive) == 0)
            found = i;
    }
    if (found < 0) {
        error = ReadError(
            path, QStringLiteral("没有名为“%1”的工作表（文件中的工作表：%2）").arg(sheetName, ListedSheetNames(names)));
        return false;
    }
    // The workbook's own spelling is passed on, so the reader's lookup meets an exact name.
    return reader.ReadSheet(names[found], sheet, error, progress);
}

// Length is counted in UTF-16 units by QString::size. A Chinese name of 31 characters passes,
// while a character outside the Basic Multilingual Plane counts as two.
bool CheckSheetName(const QString& name, QString& reason)
{
    if (name.isEmpty()) {
        reason = QStringLiteral("工作表名称不能为空");
        return false;
    }
    if (name.size() > 31) {
        reason = QStringLiteral("工作表名称“%1”超过 31 个字符").arg(name);
        return false;
    }
    for (const QChar c : name) {
        if (QStringView(u"[]:*?/\\").contains(c)) {
            reason = QStringLiteral("工作表名称“%1”含有不允许的字符“%2”（名称中不能有 [ ] : * ? / \\）").arg(name, c);
            return false;
        }
    }
    // An apostrophe inside a name, as in "Tom's", is allowed; only one at either end is refused.
    if (name.startsWith(u'\'') || name.endsWith(u'\'')) {
        reason = QStringLiteral("工作表名称“%1”不能以单引号开头或结尾").arg(name);
        return false;
    }
    return true;
}

} // namespace

// names is cleared first, so every failure leaves it empty.
bool SheetNames(const QString& path, QStringList& names, QString& error)
{
    names.clear();
    const Format format = FormatOf(path);
    if (format == Format::Unknown) {
        error = ReadError(path, UnknownFormatReason(path));
        return false;
    }
    if (!CheckContent(path, format, error))
        return false;
    return format == Format::Xls ? ListSheets<XlsReader>(path, names, error)
                                 : ListSheets<XlsxReader>(path, names, error);
}

bool ReadSheet(const QString& path, const QString& sheetName, Sheet& sheet, QString& error,
               const ReadProgress& progress)
{
    // The sheet is reset first, so a failure before the reader runs leaves an empty Sheet.
    sheet = Sheet();
    const Format format = FormatOf(path);
    if (format == Format::Unknown) {
        error = ReadError(path, UnknownFormatReason(path));
        return false;
    }
    if (!CheckContent(path, format, error))
        return false;
    return format == Format::Xls ? ReadWith<XlsReader>(path, sheetName, sheet, error, progress)
                                 : ReadWith<XlsxReader>(path, sheetName, sheet, error, progress);
}

// Example: 12 names give the first ten joined with 、 and then "，另有 2 个". Ten or fewer names are
// all joined.
QString ListedSheetNames(const QStringList& names)
{
    // Enough to recognise the workbook by; the rest only lengthens the message.
    constexpr qsizetype kListed = 10;
    if (names.isEmpty())
        return QStringLiteral("无");
    if (names.size() <= kListed)
        return names.join(u'、');
    return QStringLiteral("%1，另有 %2 个")
        .arg(names.first(kListed).join(u'、'), QString::number(names.size() - kListed));
}

// All checks run before either writer is called, so a refused workbook writes nothing at all.
bool WriteWorkbook(const QString& path, const std::vector<SheetSource>& sheets, QString& error)
{
    const Format format = FormatOf(path);
    if (format == Format::Unknown) {
        error = WriteError(path, UnknownFormatReason(path));
        return false;
    }
    if (sheets.empty()) {
        error = WriteError(path, QStringLiteral("没有要写入的工作表"));
        return false;
    }
    // Each name is checked on its own and then against every earlier name, so a clash is reported
    // at the later of the two.
    for (size_t i = 0; i < sheets.size(); ++i) {
        QString reason;
        if (!CheckSheetName(sheets[i].name, reason)) {
            error = WriteError(path, reason);
            return false;
        }
        // Excel compares sheet names without regard to case.
        for (size_t k = 0; k < i; ++k) {
            // "Sheet1" twice gives the first message; "Sheet1" and "sheet1" give the second,
            // naming both spellings.
            if (sheets[k].name.compare(sheets[i].name, Qt::CaseInsensitive) == 0) {
                error = WriteError(path,
                                   sheets[k].name == sheets[i].name
                                       ? QStringLiteral("有两个工作表都叫“%1”").arg(sheets[i].name)
                                       : QStringLiteral("工作表“%1”与“%2”重名（Excel 不区分大小写）")
                                             .arg(sheets[i].name, sheets[k].name));
                return false;
            }
        }
    }
    // Row and column limits are left to the writer for each format.
    return format == Format::Xls ? XlsWriter::Write(path, sheets, error) : XlsxWriter::Write(path, sheets, error);
}

} // namespace Workbook
