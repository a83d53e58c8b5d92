#include "XlsxReader.h"

#include "XlsxSheetParser.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <map>
#include <orcus/sax_parser.hpp>
#include <unordered_map>

namespace {

// One element's attributes, as the handlers below need them: copied, because orcus hands out
// decoded values in buffers that only live through the callback.
class Attributes
{
public:
    void Add(const orcus::sax::parser_attribute& attribute)
    {
        m_items.push_back({std::string(attribute.ns), std::string(attribute.name), std::string(attribute.value)});
    }
    void Clear() { m_items.clear(); }
    // The attribute without a namespace prefix of that name, or with any prefix when prefixed.
    const std::string* Find(std::string_view name, bool prefixed = false) const
    {
        for (const Item& item : m_items) {
            if (item.name == name && item.ns.empty() != prefixed)
                return &item.value;
        }
        return nullptr;
    }
    std::string Value(std::string_view name) const
    {
        const std::string* value = Find(name);
        return value ? *value : std::string();
    }

private:
    struct Item
    {
        std::string ns, name, value;
    };
    std::vector<Item> m_items;
};

struct MalformedXml
{
};

// orcus's plain SAX parser neither matches end tags to start tags nor notices a document that
// stops before its root element closes; a part cut short must not read as a shorter part.
class CheckedHandler : public orcus::sax_handler
{
public:
    void characters(std::string_view, bool) { }
    void attribute(const orcus::sax::parser_attribute&) { }
    void Complete() const
    {
        if (!m_closed || !m_open.empty())
            throw MalformedXml();
    }

protected:
    void Enter(const orcus::sax::parser_element& element)
    {
        if (m_closed)
            throw MalformedXml();
        m_open.emplace_back(element.ns, element.name);
    }
    void Leave(const orcus::sax::parser_element& element)
    {
        if (m_open.empty() || m_open.back().first != element.ns || m_open.back().second != element.name)
            throw MalformedXml();
        m_open.pop_back();
        m_closed = m_open.empty();
    }

private:
    std::vector<std::pair<std::string_view, std::string_view>> m_open;
    bool m_closed = false;
};

class AttributeHandler : public CheckedHandler
{
public:
    void attribute(const orcus::sax::parser_attribute& attribute) { m_attributes.Add(attribute); }
    void end_declaration(std::string_view) { m_attributes.Clear(); }

protected:
    Attributes m_attributes;
};

struct Relationship
{
    std::string id, type, target;
    bool external = false;
};

class RelationshipsHandler : public AttributeHandler
{
public:
    void start_element(const orcus::sax::parser_element& element)
    {
        Enter(element);
        if (element.name == "Relationship") {
            relationships.push_back({m_attributes.Value("Id"), m_attributes.Value("Type"), m_attributes.Value("Target"),
                                     m_attributes.Value("TargetMode") == "External"});
        }
        m_attributes.Clear();
    }
    void end_element(const orcus::sax::parser_element& element) { Leave(element); }

    std::vector<Relationship> relationships;
};

class ContentTypesHandler : public AttributeHandler
{
public:
    void start_element(const orcus::sax::parser_element& element)
    {
        Enter(element);
        if (element.name == "Override") {
            const std::string type = m_attributes.Value("ContentType");
            // The main part of a workbook, a macro-enabled workbook or a template.
            if (workbookPart.empty()
                && (type.find("spreadsheetml.sheet.main") != std::string::npos
                    || type.find("spreadsheetml.template.main") != std::string::npos
                    || type.find("ms-excel.sheet.macroEnabled.main") != std::string::npos
                    || type.find("ms-excel.template.macroEnabled.main") != std::string::npos))
                workbookPart = m_attributes.Value("PartName");
        }
        m_attributes.Clear();
    }
    void end_element(const orcus::sax::parser_element& element) { Leave(element); }

    std::string workbookPart;
};

class WorkbookHandler : public AttributeHandler
{
public:
    struct Sheet
    {
        std::string name, relationship;
    };

    void start_element(const orcus::sax::parser_element& element)
    {
        Enter(element);
        if (!m_started) {
            m_started = true;
            isWorkbook = element.name == "workbook";
        } else if (element.name == "workbookPr") {
            const std::string flag = m_attributes.Value("date1904");
            date1904 = flag == "1" || flag == "true";
        } else if (element.name == "sheet") {
            const std::string* id = m_attributes.Find("id", true);
            sheets.push_back({m_attributes.Value("name"), id ? *id : std::string()});
        }
        m_attributes.Clear();
    }
    void end_element(const orcus::sax::parser_element& element) { Leave(element); }

    bool isWorkbook = false;
    bool date1904 = false;
    std::vector<Sheet> sheets;

private:
    bool m_started = false;
};

class SharedStringsHandler : public CheckedHandler
{
public:
    void start_element(const orcus::sax::parser_element& element)
    {
        Enter(element);
        if (element.name == "si") {
            m_inItem = true;
            m_phoneticDepth = 0;
            m_text.clear();
        } else if (element.name == "rPh") {
            ++m_phoneticDepth; // the pronunciation guide is not part of the text
        } else if (element.name == "t" && m_inItem && m_phoneticDepth == 0) {
            m_capture = true;
        }
    }
    void end_element(const orcus::sax::parser_element& element)
    {
        Leave(element);
        if (element.name == "t") {
            m_capture = false;
        } else if (element.name == "rPh") {
            if (m_phoneticDepth > 0)
                --m_phoneticDepth;
        } else if (element.name == "si" && m_inItem) {
            // Rich text is its runs' texts one after the other.
            strings.push_back(XlsxSheetParser::DecodeText(m_text));
            m_inItem = false;
        }
    }
    void characters(std::string_view text, bool)
    {
        if (m_capture)
            m_text.append(text);
    }

    std::vector<QString> strings;

private:
    bool m_inItem = false, m_capture = false;
    int m_phoneticDepth = 0;
    std::string m_text;
};

// Whether a number format shows a date or time: it does when one of the date and time letters
// stands outside quoted text and [..] sections (colours, locales, elapsed-time brackets).
bool IsDateFormatCode(std::string_view code)
{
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

bool ParseId(const std::string& text, quint64& value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

class StylesHandler : public AttributeHandler
{
public:
    void start_element(const orcus::sax::parser_element& element)
    {
        Enter(element);
        const std::string_view name = element.name;
        quint64 id = 0;
        if (name == "cellXfs") {
            m_inCellFormats = true;
        } else if (name == "numFmt") {
            if (ParseId(m_attributes.Value("numFmtId"), id))
                m_customDates[id] = IsDateFormatCode(m_attributes.Value("formatCode"));
        } else if (name == "xf" && m_inCellFormats) {
            m_formatIds.push_back(ParseId(m_attributes.Value("numFmtId"), id) ? id : 0);
        }
        m_attributes.Clear();
    }
    void end_element(const orcus::sax::parser_element& element)
    {
        Leave(element);
        if (element.name == "cellXfs")
            m_inCellFormats = false;
    }

    std::vector<bool> DateStyles() const
    {
        std::vector<bool> dates;
        dates.reserve(m_formatIds.size());
        for (const quint64 id : m_formatIds) {
            const auto custom = m_customDates.find(id);
            dates.push_back(custom != m_customDates.end() ? custom->second : IsBuiltInDateFormat(id));
        }
        return dates;
    }

private:
    bool m_inCellFormats = false;
    std::map<quint64, bool> m_customDates;
    std::vector<quint64> m_formatIds;
};

// False when the part is no well-formed XML; orcus's exceptions, empty messages and all, end
// here.
template <typename Handler> bool ParseXml(const std::vector<unsigned char>& content, Handler& handler)
{
    try {
        orcus::sax_parser<Handler> parser(reinterpret_cast<const char*>(content.data()), content.size() - 1, handler);
        parser.parse();
        handler.Complete();
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return false;
    }
}

QString PartName(const std::string& part)
{
    return QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size()));
}

std::string Directory(const std::string& part)
{
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// The part a relationship points to, from the part that holds the relationship: absolute
// targets start at the package root, others at the source's folder.
std::string ResolveTarget(const std::string& sourcePart, std::string target)
{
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

QString XmlError(const std::string& part)
{
    return QStringLiteral("其中的 %1 已损坏（XML 格式错误）").arg(PartName(part));
}

// Whether a character reference, read from after its "&#" to the ';' the way orcus reads it
// (std::stoi: blanks, a sign, in hexadecimal an optional "0x"), names no Unicode character.
bool IsBadCharacterReference(std::string_view reference)
{
    int base = 10;
    if (!reference.empty() && reference.front() == 'x') {
        base = 16;
        reference.remove_prefix(1);
    }
    size_t i = 0;
    while (i < reference.size() && std::isspace(static_cast<unsigned char>(reference[i])))
        ++i;
    bool negative = false;
    if (i < reference.size() && (reference[i] == '+' || reference[i] == '-'))
        negative = reference[i++] == '-';
    if (base == 16 && i + 1 < reference.size() && reference[i] == '0' && (reference[i + 1] | 0x20) == 'x')
        i += 2;
    quint64 value = 0;
    bool digits = false;
    for (; i < reference.size(); ++i) {
        const char c = static_cast<char>(reference[i] | 0x20);
        const int digit = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            break;
        digits = true;
        value = std::min<quint64>(value * static_cast<quint64>(base) + static_cast<quint64>(digit), 0x110000);
    }
    return digits && (value >= 0x110000 || (negative && value != 0));
}

// orcus 0.17, built with its assertions as Debian ships it, aborts the program or reads past
// its input on some malformed XML, so what reaches it is made safe first:
// - input that ends inside an attribute value holding an entity ("&...") makes it step past
//   the end and read on through memory: quotes and a '>' after the content end such a value
//   within the input (they cannot complete a document whose root element is still open, so a
//   cut part still fails);
// - a comment, CDATA section or DOCTYPE opened in the last bytes trips an assertion: blanks
//   after the content give it room to fail properly;
// - a character reference beyond Unicode ("&#x110000;") trips an assertion: the part is
//   refused (false).
// The content ends in a zero byte that is not part of it, and still does after. Parts without
// an '&' or a late "<!" are left alone, which keeps the copy off most large sheets.
bool GuardForParser(std::vector<unsigned char>& content)
{
    const size_t size = content.size() - 1;
    const char* const text = reinterpret_cast<const char*>(content.data());
    const std::string_view tail(text + size - std::min<size_t>(size, 32), std::min<size_t>(size, 32));
    bool guard = tail.find("<!") != std::string_view::npos;
    for (const char* amp = static_cast<const char*>(std::memchr(text, '&', size)); amp;
         amp = static_cast<const char*>(std::memchr(amp + 1, '&', size - static_cast<size_t>(amp + 1 - text)))) {
        guard = true;
        const std::string_view rest(amp + 1, size - static_cast<size_t>(amp + 1 - text));
        const size_t end = rest.find(';');
        if (rest.size() >= 2 && rest.front() == '#' && end != std::string_view::npos
            && IsBadCharacterReference(rest.substr(1, end - 1)))
            return false;
    }
    if (guard) {
        static constexpr std::string_view kGuard = "\"'>                ";
        content.back() = static_cast<unsigned char>(kGuard.front());
        content.insert(content.end(), kGuard.begin() + 1, kGuard.end());
        content.push_back(0);
    }
    return true;
}

} // namespace

XlsxReader::XlsxReader() = default;
XlsxReader::~XlsxReader() = default;

bool XlsxReader::Fail(const QString& reason, QString& error) const
{
    error = QStringLiteral("无法读取“%1”：%2").arg(m_fileName, reason);
    return false;
}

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

bool XlsxReader::ReadXml(const std::string& part, std::vector<unsigned char>& content, QString& reason) const
{
    if (!m_package.Read(part, content, reason))
        return false;
    // XML parts may be UTF-16; the parser reads UTF-8 only. Like the package's, the content
    // ends in a zero byte that is not part of it.
    const size_t size = content.size() - 1;
    if (size >= 2 && ((content[0] == 0xff && content[1] == 0xfe) || (content[0] == 0xfe && content[1] == 0xff))) {
        const bool little = content[0] == 0xff;
        std::u16string units;
        units.reserve(size / 2);
        for (size_t i = 2; i + 1 < size; i += 2)
            units.push_back(little ? static_cast<char16_t>(content[i] | (content[i + 1] << 8))
                                   : static_cast<char16_t>((content[i] << 8) | content[i + 1]));
        const QByteArray utf8 = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toUtf8();
        content.assign(utf8.begin(), utf8.end());
        content.push_back(0);
    }
    if (!GuardForParser(content)) {
        reason = XmlError(part);
        return false;
    }
    return true;
}

bool XlsxReader::OpenWorkbook(const QString& path, QString& reason)
{
    if (!m_package.Open(path, reason))
        return false;
    const QString notWorkbook = QStringLiteral("不是 Excel 工作簿（压缩包中没有工作簿内容）");
    std::vector<unsigned char> content;

    // The package's relationships name the workbook part; the content types do too.
    std::string workbookPart;
    if (m_package.Contains("_rels/.rels")) {
        if (!ReadXml("_rels/.rels", content, reason))
            return false;
        RelationshipsHandler rels;
        if (!ParseXml(content, rels)) {
            reason = XmlError("_rels/.rels");
            return false;
        }
        for (const Relationship& rel : rels.relationships) {
            if (!rel.external && EndsWith(rel.type, "/officeDocument")) {
                workbookPart = ResolveTarget(std::string(), rel.target);
                break;
            }
        }
    }
    if ((workbookPart.empty() || !m_package.Contains(workbookPart)) && m_package.Contains("[Content_Types].xml")) {
        if (!ReadXml("[Content_Types].xml", content, reason))
            return false;
        ContentTypesHandler types;
        if (!ParseXml(content, types)) {
            reason = XmlError("[Content_Types].xml");
            return false;
        }
        if (!types.workbookPart.empty())
            workbookPart = ResolveTarget(std::string(), types.workbookPart);
    }
    if (workbookPart.empty() || !m_package.Contains(workbookPart))
        workbookPart = "xl/workbook.xml";
    if (!m_package.Contains(workbookPart)) {
        reason = notWorkbook;
        return false;
    }

    if (!ReadXml(workbookPart, content, reason))
        return false;
    WorkbookHandler workbook;
    if (!ParseXml(content, workbook)) {
        reason = XmlError(workbookPart);
        return false;
    }
    if (!workbook.isWorkbook) {
        reason = notWorkbook;
        return false;
    }
    m_date1904 = workbook.date1904;

    RelationshipsHandler rels;
    const std::string relsPart = RelationshipsPart(workbookPart);
    if (m_package.Contains(relsPart)) {
        if (!ReadXml(relsPart, content, reason))
            return false;
        if (!ParseXml(content, rels)) {
            reason = XmlError(relsPart);
            return false;
        }
    }
    std::unordered_map<std::string, const Relationship*> byId;
    for (const Relationship& rel : rels.relationships) {
        if (rel.external)
            continue;
        byId.emplace(rel.id, &rel);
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
    for (const WorkbookHandler::Sheet& sheet : workbook.sheets) {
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

QStringList XlsxReader::SheetNames() const
{
    QStringList names;
    for (const SheetPart& sheet : m_sheets)
        names.append(sheet.name);
    return names;
}

bool XlsxReader::LoadSharedStrings(QString& reason)
{
    if (m_sharedStringsLoaded)
        return true;
    if (!m_sharedStringsPart.empty()) {
        std::vector<unsigned char> content;
        if (!ReadXml(m_sharedStringsPart, content, reason))
            return false;
        SharedStringsHandler strings;
        if (!ParseXml(content, strings)) {
            reason = XmlError(m_sharedStringsPart);
            return false;
        }
        m_sharedStrings = std::move(strings.strings);
    }
    m_sharedStringsLoaded = true;
    return true;
}

bool XlsxReader::LoadStyles(QString& reason)
{
    if (m_stylesLoaded)
        return true;
    if (!m_stylesPart.empty()) {
        std::vector<unsigned char> content;
        if (!ReadXml(m_stylesPart, content, reason))
            return false;
        StylesHandler styles;
        if (!ParseXml(content, styles)) {
            reason = XmlError(m_stylesPart);
            return false;
        }
        m_dateStyles = styles.DateStyles();
    }
    m_stylesLoaded = true;
    return true;
}

bool XlsxReader::ReadSheet(const QString& sheetName, Workbook::Sheet& sheet, QString& error)
{
    sheet = Workbook::Sheet();
    if (!m_open)
        return Fail(QStringLiteral("文件没有打开"), error);
    QString reason;
    try {
        if (ReadSheetPart(sheetName, sheet, reason))
            return true;
    } catch (const std::bad_alloc&) {
        reason = QStringLiteral("工作表“%1”太大，内存不足").arg(sheetName);
    } catch (...) {
        reason = QStringLiteral("工作表“%1”的内容已损坏").arg(sheetName);
    }
    sheet = Workbook::Sheet();
    return Fail(reason, error);
}

bool XlsxReader::ReadSheetPart(const QString& sheetName, Workbook::Sheet& sheet, QString& reason)
{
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
                     .arg(sheetName, m_sheets.empty() ? QStringLiteral("无") : SheetNames().join(QStringLiteral("、")));
        return false;
    }
    if (found->part.empty() || !m_package.Contains(found->part)) {
        reason = QStringLiteral("找不到工作表“%1”的内容，文件可能已损坏").arg(found->name);
        return false;
    }
    if (!LoadSharedStrings(reason) || !LoadStyles(reason))
        return false;
    std::vector<unsigned char> content;
    if (!ReadXml(found->part, content, reason))
        return false;
    XlsxSheetParser::Context context;
    context.sheetName = found->name;
    context.sharedStrings = &m_sharedStrings;
    context.dateStyles = &m_dateStyles;
    context.date1904 = m_date1904;
    return XlsxSheetParser::Parse(std::string_view(reinterpret_cast<const char*>(content.data()), content.size() - 1),
                                  context, sheet, reason);
}
