/*
 * Reads an .xlsx through XlsxPackage, first finding its workbook part through the package
 * relationships, then the content types, then the usual xl/workbook.xml. Open parses that part for
 * the sheet list and the 1904 date flag. It then reads the workbook's relationships for each
 * sheet's part and for the shared strings and styles parts. ReadSheet finds a sheet by name, loads
 * the shared strings and date styles once they are first needed, and hands the sheet part with
 * them to XlsxSheetParser. Every part is read as XML tokens through ParsePart, which caps its
 * start tags; failures and thrown exceptions become one message naming the file.
 */
#include "XlsxReader.h"

#include "ByteSource.h"
#include "WorkbookLimits.h"
#include "XlsxSheetParser.h"
#include "XmlReader.h"

#include <QFileInfo>
#include <QUrl>

#include <charconv>
#include <map>
#include <unordered_map>

namespace {

using Space = XmlReader::Namespace;
using Token = XmlReader::Token;

QString PartName(const std::string& part)
{
    return QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size()));
}

std::string Utf8(std::string_view text)
{
    return std::string(text);
}

// A missing attribute reads as empty, so it never equals "1", "true" or "External".
std::string AttributeText(const XmlReader& xml, std::string_view name, Space space = Space::None)
{
    const std::string_view* value = xml.Find(space, name);
    return value ? Utf8(*value) : std::string();
}

// Reads a part token by token: handle(xml, token, reason) sees every token before the end and
// answers false, with the reason, to stop. The part may hold elementsAllowed start tags.
template <typename Handle>
bool ParsePart(const XlsxPackage& package, const std::string& part, quint64 elementsAllowed, Handle handle,
               QString& reason)
{
    const std::unique_ptr<ByteSource> source = package.OpenPart(part, reason);
    if (!source)
        return false;
    XmlReader xml(*source);
    quint64 elements = 0;
    for (;;) {
        const Token token = xml.Next();
        if (token == Token::End)
            return true;
        if (token == Token::Failed) {
            reason = QStringLiteral("其中的 %1 已损坏（%2）").arg(PartName(part), xml.FailureReason());
            return false;
        }
        // Only start tags count, over the whole part. The tag that passes the cap is not handed to
        // handle, and End returns without calling it.
        if (token == Token::StartElement && ++elements > elementsAllowed) {
            reason = QStringLiteral("其中的 %1 的 XML 元素超过 %2 个（上限），文件可能是恶意构造的或已损坏")
                         .arg(PartName(part), QString::number(elementsAllowed));
            return false;
        }
        if (!handle(xml, token, reason))
            return false;
    }
}

// A package-level part (relationships, content types, the workbook) may hold kElementsPerItem
// elements for each sheet allowed.
constexpr quint64 kPackagePartElements = WorkbookLimits::kMaxSheets * WorkbookLimits::kElementsPerItem;

// One <Relationship> of a .rels part. External ones point outside the package and are never
// resolved to parts.
struct Relationship
{
    std::string id, type, target;
    bool external = false;
};

bool ReadRelationships(const XlsxPackage& package, const std::string& part, std::vector<Relationship>& relationships,
                       QString& reason)
{
    return ParsePart(
        package, part, kPackagePartElements,
        [&](const XmlReader& xml, Token token, QString&) {
            // Depth 2 is a direct child of <Relationships>. Its attributes are unqualified, so
            // they are looked up with no namespace.
            if (token == Token::StartElement && xml.Depth() == 2
                && xml.Is(Space::PackageRelationships, "Relationship")) {
                relationships.push_back({AttributeText(xml, "Id"), AttributeText(xml, "Type"),
                                         AttributeText(xml, "Target"), AttributeText(xml, "TargetMode") == "External"});
            }
            return true;
        },
        reason);
}

// Whether a number format shows a date or time: it does when one of the date and time letters
// stands outside quoted text and [..] sections (colours, locales, elapsed-time brackets).
bool IsDateFormatCode(std::string_view code)
{
    // "[Red]0.00" has its bracket skipped and no letter left, so it is no date. In "0.00\"h\"" the
    // quoted h is skipped. For "yyyy-mm-dd" the first y answers true. An unclosed quote or bracket
    // answers false.
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const size_t close = code.find('"', i + 1);
            if (close == std::string_view::npos)
                return false;
            i = close;
        } else if (c == '[') {
            const size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos)
                return false;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i; // an escaped character, a space as wide as one, or a fill character
        } else {
            switch (c) {
            case 'y':
            case 'Y':
            case 'm':
            case 'M':
            case 'd':
            case 'D':
            case 'h':
            case 'H':
            case 's':
            case 'S':
                return true;
            default:
                break;
            }
        }
    }
    return false;
}

bool IsBuiltInDateFormat(quint64 id)
{
    // 14-22 and 45-47 everywhere; 27-36 and 50-58 are the dates and times of the Chinese,
    // Japanese and Korean editions, which their files name by number alone.
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// Only a whole decimal string is accepted: "14" gives 14, while "14a", "" and "-1" fail.
bool ParseId(std::string_view text, quint64& value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// "xl/workbook.xml" gives "xl/"; a name with no slash gives an empty folder, the root.
std::string Directory(const std::string& part)
{
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// The part a relationship points to, from the part that holds the relationship: absolute
// targets start at the package root, others at the source's folder.
std::string ResolveTarget(const std::string& sourcePart, std::string target)
{
    // Backslashes become slashes and percent escapes are decoded before resolving. From
    // "xl/workbook.xml", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml",
    // "../docProps/app.xml" gives "docProps/app.xml", and "/xl/styles.xml" gives "xl/styles.xml".
    for (char& c : target) {
        if (c == '\\')
            c = '/';
    }
    if (target.find('%') != std::string::npos)
        target = QUrl::fromPercentEncoding(QByteArray::fromStdString(target)).toStdString();
    const std::string path
        = !target.empty() && target.front() == '/' ? target.substr(1) : Directory(sourcePart) + target;
    std::vector<std::string> segments;
    size_t start = 0;
    // The condition start <= size makes the segment after the last slash be seen. A ".." at the
    // root is dropped rather than climbing above it, and empty and "." segments vanish, so
    // "a//./b" gives "a/b".
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string resolved;
    for (const std::string& segment : segments) {
        if (!resolved.empty())
            resolved += '/';
        resolved += segment;
    }
    return resolved;
}

// The relationships of "xl/workbook.xml" are in "xl/_rels/workbook.xml.rels".
std::string RelationshipsPart(const std::string& part)
{
    const size_t slash = part.rfind('/');
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return Directory(part) + "_rels/" + file + ".rels";
}

bool EndsWith(const std::string& text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

XlsxReader::XlsxReader() = default;
XlsxReader::~XlsxReader() = default;

// Prefixes every reason with the file's name and always answers false, so callers can return it
// directly.
bool XlsxReader::Fail(const QString& reason, QString& error) const
{
    error = QStringLiteral("无法读取“%1”：%2").arg(m_fileName, reason);
    return false;
}

// m_open and the sheet list are reset first, so a failed Open leaves ReadSheet refusing.
// Allocation failures and any other exception thrown while opening become messages instead of
// escaping.
bool XlsxReader::Open(const QString& path, QString& error)
{
    m_fileName = QFileInfo(path).fileName();
    m_open = false;
    m_sheets.clear();
    QString reason;
    try {
        if (!OpenWorkbook(path, reason))
            return Fail(reason, error);
    } catch (const std::bad_alloc&) {
        return Fail(QStringLiteral("内存不足"), error);
    } catch (...) {
        return Fail(QStringLiteral("文件已损坏"), error);
    }
    m_open = true;
    return true;
}

bool XlsxReader::OpenWorkbook(const QString& path, QString& reason)
{
    if (!m_package.Open(path, reason))
        return false;
    const QString notWorkbook = QStringLiteral("不是 Excel 工作簿（压缩包中没有工作簿内容）");

    // The package's relationships name the workbook part; the content types do too.
    std::string workbookPart;
    if (m_package.Contains("_rels/.rels")) {
        std::vector<Relationship> relationships;
        if (!ReadRelationships(m_package, "_rels/.rels", relationships, reason))
            return false;
        for (const Relationship& rel : relationships) {
            // The first internal relationship whose type ends in /officeDocument names the
            // workbook, resolved from the package root.
            if (!rel.external && EndsWith(rel.type, "/officeDocument")) {
                workbookPart = ResolveTarget(std::string(), rel.target);
                break;
            }
        }
    }
    // Content types are read only when the relationships gave no part the package holds. The first
    // Override with a workbook main type wins, because typed being set stops further matches.
    if ((workbookPart.empty() || !m_package.Contains(workbookPart)) && m_package.Contains("[Content_Types].xml")) {
        std::string typed;
        const bool read = ParsePart(
            m_package, "[Content_Types].xml", kPackagePartElements,
            [&](const XmlReader& xml, Token token, QString&) {
                if (token != Token::StartElement || !typed.empty() || !xml.Is(Space::ContentTypes, "Override"))
                    return true;
                const std::string type = AttributeText(xml, "ContentType");
                // The main part of a workbook, a macro-enabled workbook or a template.
                if (type.find("spreadsheetml.sheet.main") != std::string::npos
                    || type.find("spreadsheetml.template.main") != std::string::npos
                    || type.find("ms-excel.sheet.macroEnabled.main") != std::string::npos
                    || type.find("ms-excel.template.macroEnabled.main") != std::string::npos)
                    typed = AttributeText(xml, "PartName");
                return true;
            },
            reason);
        if (!read)
            return false;
        if (!typed.empty())
            workbookPart = ResolveTarget(std::string(), typed);
    }
    if (workbookPart.empty() || !m_package.Contains(workbookPart))
        workbookPart = "xl/workbook.xml";
    if (!m_package.Contains(workbookPart)) {
        reason = notWorkbook;
        return false;
    }

    // Name and r:id of each <sheet>, in workbook order, kept until the relationships are read.
    struct SheetEntry
    {
        std::string name, relationship;
    };
    std::vector<SheetEntry> entries;
    bool isWorkbook = false;
    bool inSheets = false;
    const bool read = ParsePart(
        m_package, workbookPart, kPackagePartElements,
        [&](const XmlReader& xml, Token token, QString& failure) {
            // Only SpreadsheetML's own elements count: an extension's <x15:workbookPr> says
            // nothing about the date system.
            const bool own = xml.ElementSpace() == Space::Spreadsheet;
            if (token == Token::EndElement) {
                if (own && xml.Depth() == 1 && xml.Name() == "sheets")
                    inSheets = false;
                return true;
            }
            if (token != Token::StartElement)
                return true;
            // The root must be SpreadsheetML's <workbook>; any other root stops the parse at once.
            if (xml.Depth() == 1) {
                isWorkbook = own && xml.Name() == "workbook";
                if (!isWorkbook) {
                    failure = notWorkbook;
                    return false;
                }
            } else if (own && xml.Depth() == 2 && xml.Name() == "workbookPr") {
                const std::string flag = AttributeText(xml, "date1904");
                // Any value other than "1" or "true", or no attribute, sets the 1900 date system.
                m_date1904 = flag == "1" || flag == "true";
            } else if (own && xml.Depth() == 2 && xml.Name() == "sheets") {
                inSheets = true;
            } else if (own && inSheets && xml.Depth() == 3 && xml.Name() == "sheet") {
                // Checked before adding, so at most kMaxSheets entries are kept.
                if (entries.size() >= WorkbookLimits::kMaxSheets) {
                    failure = QStringLiteral("工作表超过 %1 个（上限），文件可能是恶意构造的或已损坏")
                                  .arg(WorkbookLimits::kMaxSheets);
                    return false;
                }
                // The id is the r:id attribute in the relationships namespace. A missing one stays
                // empty and matches no relationship.
                entries.push_back({AttributeText(xml, "name"), AttributeText(xml, "id", Space::Relationships)});
            }
            return true;
        },
        reason);
    if (!read)
        return false;
    // A part with no start tag at all leaves isWorkbook false and is refused the same way.
    if (!isWorkbook) {
        reason = notWorkbook;
        return false;
    }

    std::vector<Relationship> relationships;
    const std::string relsPart = RelationshipsPart(workbookPart);
    // A workbook with no relationships part is allowed; its sheets then have no part and fail only
    // when read.
    if (m_package.Contains(relsPart) && !ReadRelationships(m_package, relsPart, relationships, reason))
        return false;
    std::unordered_map<std::string, const Relationship*> byId;
    for (const Relationship& rel : relationships) {
        if (rel.external)
            continue;
        // emplace keeps the first relationship for a repeated id. The pointers stay valid because
        // relationships is not changed after this loop.
        byId.emplace(rel.id, &rel);
        // The first relationship of each type wins, since each test requires the member to be
        // still empty.
        if (m_sharedStringsPart.empty() && EndsWith(rel.type, "/sharedStrings"))
            m_sharedStringsPart = ResolveTarget(workbookPart, rel.target);
        else if (m_stylesPart.empty() && EndsWith(rel.type, "/styles"))
            m_stylesPart = ResolveTarget(workbookPart, rel.target);
    }
    // Some producers leave these relationships out; the parts are where Excel puts them.
    const std::string folder = Directory(workbookPart);
    if (m_sharedStringsPart.empty() && m_package.Contains(folder + "sharedStrings.xml"))
        m_sharedStringsPart = folder + "sharedStrings.xml";
    if (m_stylesPart.empty() && m_package.Contains(folder + "styles.xml"))
        m_stylesPart = folder + "styles.xml";

    // Chart sheets hold no cells, so they are no candidates for a table and are left out.
    for (const SheetEntry& sheet : entries) {
        // A sheet whose id names no relationship is kept with an empty part, so it is listed, but
        // reading it reports missing content.
        SheetPart entry;
        entry.name = QString::fromUtf8(sheet.name.data(), static_cast<qsizetype>(sheet.name.size()));
        const auto rel = byId.find(sheet.relationship);
        if (rel != byId.end()) {
            if (EndsWith(rel->second->type, "/chartsheet"))
                continue;
            entry.part = ResolveTarget(workbookPart, rel->second->target);
        }
        m_sheets.push_back(std::move(entry));
    }
    return true;
}

// Names in workbook order, chart sheets left out.
QStringList XlsxReader::SheetNames() const
{
    QStringList names;
    for (const SheetPart& sheet : m_sheets)
        names.append(sheet.name);
    return names;
}

// Loaded on first need and kept. A failure clears what was read and leaves the flag unset, so a
// later call tries again. A workbook with no shared strings part loads as an empty table.
bool XlsxReader::LoadSharedStrings(QString& reason)
{
    if (m_sharedStringsLoaded)
        return true;
    if (!m_sharedStringsPart.empty()) {
        // The item limit is derived from the bytes the part takes in the file, and each item may
        // have kElementsPerItem elements.
        const quint64 allowed = WorkbookLimits::ItemsAllowed(m_package.StoredSize(m_sharedStringsPart));
        std::string text;
        bool inItem = false, capture = false;
        int phoneticDepth = 0;
        const bool read = ParsePart(
            m_package, m_sharedStringsPart, allowed * WorkbookLimits::kElementsPerItem,
            [&](const XmlReader& xml, Token token, QString& failure) {
                // Text is kept only inside a <t> of an item and outside any <rPh>, so the texts of
                // several <r> runs join in order.
                if (token == Token::Text) {
                    if (capture)
                        text.append(xml.Text());
                    return true;
                }
                if (xml.ElementSpace() != Space::Spreadsheet)
                    return true;
                const std::string_view name = xml.Name();
                if (token == Token::StartElement) {
                    // Depth 2 is an <si> directly under the root. Its position in m_sharedStrings
                    // is the index a cell's value refers to.
                    if (name == "si" && xml.Depth() == 2) {
                        if (m_sharedStrings.size() >= allowed) {
                            failure = QStringLiteral("其中的共享文本超过 %1 项（上限），文件可能是恶意构造的或已损坏")
                                          .arg(allowed);
                            return false;
                        }
                        inItem = true;
                        phoneticDepth = 0;
                        text.clear();
                    } else if (name == "rPh") {
                        ++phoneticDepth; // the pronunciation guide is not part of the text
                    } else if (name == "t" && inItem && phoneticDepth == 0) {
                        capture = true;
                    }
                } else if (token == Token::EndElement) {
                    // End tags are matched by name only: any </t> ends capture, and any </rPh>
                    // lowers the depth without going below 0.
                    if (name == "t") {
                        capture = false;
                    } else if (name == "rPh") {
                        if (phoneticDepth > 0)
                            --phoneticDepth;
                    } else if (name == "si" && inItem) {
                        // Rich text is its runs' texts one after the other.
                        m_sharedStrings.push_back(XlsxSheetParser::DecodeText(text));
                        inItem = false;
                    }
                }
                return true;
            },
            reason);
        if (!read) {
            m_sharedStrings.clear();
            m_sharedStrings.shrink_to_fit();
            return false;
        }
    }
    m_sharedStringsLoaded = true;
    return true;
}

// Builds m_dateStyles, one flag per <xf> in <cellXfs> in order, so a cell's style index picks
// whether its number is a date. Custom formats are judged by their code, any other id by the
// built-in list. An xf with numFmtId 14 is a date; one with numFmtId 164 whose code is "0.00%" is
// not.
bool XlsxReader::LoadStyles(QString& reason)
{
    if (m_stylesLoaded)
        return true;
    if (!m_stylesPart.empty()) {
        std::map<quint64, bool> customDates;
        std::vector<quint64> formatIds;
        bool inCellFormats = false, inNumberFormats = false;
        const QString tooMany
            = QStringLiteral("其中的单元格样式或数字格式超过 %1 个（上限），文件可能是恶意构造的或已损坏")
                  .arg(WorkbookLimits::kMaxStyles);
        const bool read = ParsePart(
            m_package, m_stylesPart, WorkbookLimits::kMaxStyles * WorkbookLimits::kElementsPerItem,
            [&](const XmlReader& xml, Token token, QString& failure) {
                if (xml.ElementSpace() != Space::Spreadsheet)
                    return true;
                const std::string_view name = xml.Name();
                if (token == Token::EndElement) {
                    if (name == "cellXfs")
                        inCellFormats = false;
                    else if (name == "numFmts")
                        inNumberFormats = false;
                    return true;
                }
                if (token != Token::StartElement)
                    return true;
                quint64 id = 0;
                // Both sections are matched at depth 2, directly under the root. <cellStyleXfs>
                // has its own name, so its <xf>s are not counted.
                if (xml.Depth() == 2 && name == "cellXfs") {
                    inCellFormats = true;
                } else if (xml.Depth() == 2 && name == "numFmts") {
                    inNumberFormats = true;
                } else if (inNumberFormats && xml.Depth() == 3 && name == "numFmt") {
                    if (customDates.size() >= WorkbookLimits::kMaxStyles) {
                        failure = tooMany;
                        return false;
                    }
                    // A numFmt whose id cannot be read is ignored. A repeated id keeps the verdict
                    // of its last code.
                    if (ParseId(AttributeText(xml, "numFmtId"), id))
                        customDates[id] = IsDateFormatCode(AttributeText(xml, "formatCode"));
                } else if (inCellFormats && xml.Depth() == 3 && name == "xf") {
                    if (formatIds.size() >= WorkbookLimits::kMaxStyles) {
                        failure = tooMany;
                        return false;
                    }
                    // An xf with a missing or unreadable numFmtId counts as format 0, which is no
                    // date, so the indexes of later xfs stay in place.
                    formatIds.push_back(ParseId(AttributeText(xml, "numFmtId"), id) ? id : 0);
                }
                return true;
            },
            reason);
        if (!read)
            return false;
        // Resolved only after the whole part is read, so custom formats declared after <cellXfs>
        // are still known.
        m_dateStyles.reserve(formatIds.size());
        for (const quint64 id : formatIds) {
            const auto custom = customDates.find(id);
            m_dateStyles.push_back(custom != customDates.end() ? custom->second : IsBuiltInDateFormat(id));
        }
    }
    m_stylesLoaded = true;
    return true;
}

// The sheet is emptied on entry and again on any failure, so a caller never sees a partly filled
// one.
bool XlsxReader::ReadSheet(const QString& sheetName, Workbook::Sheet& sheet, QString& error,
                           const Workbook::ReadProgress& progress)
{
    sheet = Workbook::Sheet();
    if (!m_open)
        return Fail(QStringLiteral("文件没有打开"), error);
    QString reason;
    try {
        if (ReadSheetPart(sheetName, sheet, progress, reason))
            return true;
    } catch (const std::bad_alloc&) {
        reason = QStringLiteral("工作表“%1”太大，内存不足").arg(sheetName);
    } catch (...) {
        reason = QStringLiteral("工作表“%1”的内容已损坏").arg(sheetName);
    }
    sheet = Workbook::Sheet();
    return Fail(reason, error);
}

bool XlsxReader::ReadSheetPart(const QString& sheetName, Workbook::Sheet& sheet, const Workbook::ReadProgress& progress,
                               QString& reason)
{
    // An exact name match is preferred. Only when there is none is the first case-insensitive
    // match taken.
    const SheetPart* found = nullptr;
    for (const SheetPart& candidate : m_sheets) {
        if (candidate.name == sheetName) {
            found = &candidate;
            break;
        }
    }
    // Excel itself treats sheet names alike whatever their case.
    for (size_t i = 0; !found && i < m_sheets.size(); ++i) {
        if (m_sheets[i].name.compare(sheetName, Qt::CaseInsensitive) == 0)
            found = &m_sheets[i];
    }
    if (!found) {
        reason = QStringLiteral("没有名为“%1”的工作表（文件中的工作表：%2）")
                     .arg(sheetName, Workbook::ListedSheetNames(SheetNames()));
        return false;
    }
    // Checked before the shared strings and styles are loaded, so a sheet without a part costs no
    // parse of them.
    if (found->part.empty() || !m_package.Contains(found->part)) {
        reason = QStringLiteral("找不到工作表“%1”的内容，文件可能已损坏").arg(found->name);
        return false;
    }
    if (!LoadSharedStrings(reason) || !LoadStyles(reason))
        return false;
    const std::unique_ptr<ByteSource> source = m_package.OpenPart(found->part, reason);
    if (!source)
        return false;
    // The parser gets pointers to the tables loaded above, the 1904 flag, the part's inflated
    // size, the progress callback, and a cell limit derived from the part's stored size.
    XlsxSheetParser::Context context;
    context.sheetName = found->name;
    context.sharedStrings = &m_sharedStrings;
    context.dateStyles = &m_dateStyles;
    context.date1904 = m_date1904;
    context.partSize = m_package.PartSize(found->part);
    context.cellsAllowed = WorkbookLimits::ItemsAllowed(m_package.StoredSize(found->part));
    context.progress = progress;
    return XlsxSheetParser::Parse(*source, context, sheet, reason);
}
