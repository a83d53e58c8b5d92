/*
 * Pull parser for the XML parts of a workbook: each call of Next yields one token, which is the
 * start or end of an element, a piece of text, the end of the document or a failure, together with
 * its name, namespace, attributes or text. Bytes come from a ByteSource into m_buffer, where m_pos
 * and m_end mark what is still unread. A UTF-16 part is transcoded to UTF-8 before it reaches the
 * buffer. Fill slides unread bytes to the front and appends more, growing the buffer only while
 * one item is longer than it. Next picks a reader by what the position is inside; a reader that
 * returns NeedMore leaves m_pos alone, so it is simply called again after Fill. Names and text are
 * views into m_buffer or m_decoded, valid only until the next call of Next.
 */
#include "XmlReader.h"

#include "ByteSource.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using Namespace = XmlReader::Namespace;

// Bytes asked of the source at a time.
constexpr size_t kChunk = 256 * 1024;
// The longest entity or character reference read; "&#x0010FFFF;" and its like fit.
constexpr size_t kMaxReference = 64;

// What a byte means to the scanning loops, looked up rather than compared one way after another:
// these loops run over every byte of a sheet.
enum ByteClass : quint8
{
    kSpace = 1,
    kEndsName = 2, // a name in a tag ends before it
    kSpecialInText = 4, // markup, a reference or a CR: text stops or needs decoding there
    kSpecialInValue = 8, // the same in an attribute value, where blanks are normalised too
};

// The table is built at compile time. A carriage return is both a blank and special, because
// Decode turns it into a line feed. Line feed and tab are special only in attribute values, where
// they become spaces.
constexpr std::array<quint8, 256> ByteClasses()
{
    std::array<quint8, 256> classes {};
    for (const char c : {' ', '\n', '\t', '\r'})
        classes[static_cast<unsigned char>(c)] |= kSpace | kEndsName;
    for (const char c : {'>', '/', '=', '<', '"', '\''})
        classes[static_cast<unsigned char>(c)] |= kEndsName;
    for (const char c : {'<', '&', '\r'})
        classes[static_cast<unsigned char>(c)] |= kSpecialInText;
    for (const char c : {'<', '&', '\r', '\n', '\t'})
        classes[static_cast<unsigned char>(c)] |= kSpecialInValue;
    return classes;
}

constexpr std::array<quint8, 256> kByteClasses = ByteClasses();

bool HasClass(char c, quint8 byteClass)
{
    return (kByteClasses[static_cast<unsigned char>(c)] & byteClass) != 0;
}

bool IsSpace(char c)
{
    return HasClass(c, kSpace);
}

bool EndsName(char c)
{
    return HasClass(c, kEndsName);
}

// Checks whether text outside the root is only blanks, the only text XML allows there.
bool AllSpace(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), IsSpace);
}

// Maps a namespace URI to the kinds the parsers tell apart, counting the transitional and strict
// URIs as one. An empty URI, as in xmlns="", gives None and so undeclares the default namespace.
// Any other unknown URI gives Other.
Namespace SpaceOf(std::string_view uri)
{
    if (uri == "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
        || uri == "http://purl.oclc.org/ooxml/spreadsheetml/main")
        return Namespace::Spreadsheet;
    if (uri == "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
        || uri == "http://purl.oclc.org/ooxml/officeDocument/relationships")
        return Namespace::Relationships;
    if (uri == "http://schemas.openxmlformats.org/package/2006/relationships")
        return Namespace::PackageRelationships;
    if (uri == "http://schemas.openxmlformats.org/package/2006/content-types")
        return Namespace::ContentTypes;
    if (uri == "http://www.w3.org/XML/1998/namespace")
        return Namespace::Xml;
    return uri.empty() ? Namespace::None : Namespace::Other;
}

// The characters an XML document may hold.
bool IsXmlChar(quint32 c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Encodes one code point as UTF-8 in one to four bytes; for example, U+00E9 becomes C3 A9.
void AppendUtf8(std::string& out, quint32 c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// "#65" or "#x41" without the & and the ;.
bool CharacterReference(std::string_view reference, quint32& value)
{
    // A reference needs at least "#" and one more character. Hex is marked only by a lower-case x,
    // so "#X41" is read as decimal and fails on the X.
    if (reference.size() < 2 || reference.front() != '#')
        return false;
    reference.remove_prefix(1);
    const bool hex = reference.front() == 'x';
    if (hex)
        reference.remove_prefix(1);
    if (reference.empty())
        return false;
    quint64 code = 0;
    for (const char c : reference) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return false;
        // Clamping to 0x110000 stops a long run of digits from overflowing, and that value lies
        // past U+10FFFF, so IsXmlChar refuses it. "#x41" gives 65, while "#0" gives 0, which is
        // refused as no XML character.
        code = std::min<quint64>(code * (hex ? 16 : 10) + static_cast<quint64>(digit), 0x110000);
    }
    value = static_cast<quint32>(code);
    return IsXmlChar(value);
}

// Where a text that may go on in the next bytes can safely be cut: before a reference that has
// not ended yet, and before a CR whose LF may follow.
const char* SafeEnd(const char* begin, const char* end)
{
    // Looks back at most kMaxReference bytes. An & with no ; after it starts a reference that may
    // end in the next bytes, so the cut falls before it. A ; seen first means the last reference
    // has ended. For "a&lt;b&g" the cut falls before "&g".
    const size_t look = std::min<size_t>(static_cast<size_t>(end - begin), kMaxReference);
    for (const char* p = end; p-- > end - look;) {
        if (*p == ';')
            break;
        if (*p == '&') {
            end = p;
            break;
        }
    }
    // A trailing CR is held back so that, once its LF arrives, Decode sees CRLF and makes one line
    // feed of it.
    if (end > begin && end[-1] == '\r')
        --end;
    return end;
}

} // namespace

XmlReader::XmlReader(ByteSource& source)
    : m_source(source)
    , m_buffer(kChunk)
{
}

// Linear search, as a start tag has few attributes. The pointer is into m_attributes and lasts
// until the next call of Next.
const std::string_view* XmlReader::Find(Namespace space, std::string_view name) const
{
    for (const Attribute& attribute : m_attributes) {
        if (attribute.space == space && attribute.name == name)
            return &attribute.value;
    }
    return nullptr;
}

// Only the first failure is kept. The position is a byte offset in the buffered stream, with
// m_discarded counting the bytes already slid out of the buffer; for a UTF-16 part, this is an
// offset in its UTF-8 form.
XmlReader::Step XmlReader::Fail(const QString& what)
{
    if (!m_failed) {
        m_failed = true;
        m_failure = QStringLiteral("XML 格式错误：%1（位置 %2）").arg(what, QString::number(m_discarded + m_pos));
    }
    return Step::Failed;
}

// Without UTF-16, this is a plain read straight into the buffer. With it, raw blocks are read into
// m_raw and transcoded into m_pending until some UTF-8 is waiting, and as much as fits is handed
// over. In both cases m_bytesRead counts the source's own bytes, not the UTF-8 handed on.
qint64 XmlReader::Pull(char* into, qint64 capacity)
{
    if (!m_utf16) {
        const qint64 got = m_source.Read(into, capacity);
        if (got > 0)
            m_bytesRead += static_cast<quint64>(got);
        return got;
    }
    while (m_pending.empty()) {
        const qint64 got = m_source.Read(m_raw.data(), static_cast<qint64>(m_raw.size()));
        if (got < 0)
            return got;
        if (got == 0) {
            // At the source's end, a high surrogate still held is handed on rather than dropped;
            // with nothing held, 0 reports the end.
            if (m_heldSurrogate.isEmpty())
                return 0;
            m_pending = m_heldSurrogate.toUtf8().toStdString();
            m_heldSurrogate.clear();
            break;
        }
        m_bytesRead += static_cast<quint64>(got);
        Transcode(QByteArrayView(m_raw.data(), got));
    }
    // Whatever does not fit stays in m_pending for the next call.
    const size_t count = std::min<size_t>(m_pending.size(), static_cast<size_t>(capacity));
    std::memcpy(into, m_pending.data(), count);
    m_pending.erase(0, count);
    return static_cast<qint64>(count);
}

// UTF-16 on to UTF-8. A pair of surrogates may be cut between two pieces: the first half waits
// for the second, as neither alone is a character UTF-8 can hold.
void XmlReader::Transcode(QByteArrayView utf16)
{
    // m_decoder keeps its state between calls, so a code unit whose two bytes are split between
    // blocks is completed by the next block. A high surrogate at the end, such as D83D, is kept in
    // m_heldSurrogate and placed before the next block's text.
    QString text = m_heldSurrogate + QString(m_decoder.decode(utf16));
    m_heldSurrogate.clear();
    if (!text.isEmpty() && text.back().isHighSurrogate()) {
        m_heldSurrogate = text.back();
        text.chop(1);
    }
    m_pending = text.toUtf8().toStdString();
}

// Returns whether new bytes arrived. Unread bytes move to the front even when none follow, so
// m_pos is 0 afterwards, and positions must be taken from m_buffer again after every Fill.
bool XmlReader::Fill()
{
    if (m_failed)
        return false;
    if (m_pos > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
        m_discarded += m_pos;
        m_end -= m_pos;
        m_pos = 0;
    }
    if (m_sourceDone)
        return false;
    // A full buffer after the slide means one unfinished item fills all of it. Doubling from 256
    // KiB lets a long tag fit, up to kMaxMarkup plus one chunk.
    if (m_end == m_buffer.size()) {
        // Only a tag is kept whole; text and the rest pass through in pieces.
        if (m_buffer.size() >= kMaxMarkup + kChunk) {
            Fail(QStringLiteral("一个标记长于 %1 MB").arg(kMaxMarkup >> 20));
            return false;
        }
        m_buffer.resize(m_buffer.size() * 2);
    }
    const qint64 got = Pull(m_buffer.data() + m_end, static_cast<qint64>(m_buffer.size() - m_end));
    // A read error takes the source's own reason, without the XML error prefix.
    if (got < 0) {
        m_failed = true;
        m_failure = m_source.FailureReason();
        return false;
    }
    if (got == 0) {
        m_sourceDone = true;
        return false;
    }
    m_end += static_cast<size_t>(got);
    return true;
}

// UTF-8 is the rule; a part that begins with a UTF-16 byte-order mark, or with "<" as a UTF-16
// code unit (as XML's rules for a part without a declared encoding tell it apart), is read as
// UTF-16 and handed on as UTF-8.
bool XmlReader::DetectEncoding()
{
    // Runs once, on the first call of Next. It waits for four bytes or the source's end so the
    // opening bytes can be compared, and skips a UTF-8 byte-order mark.
    m_encodingKnown = true;
    while (m_end - m_pos < 4 && Fill()) { }
    if (m_failed)
        return false;
    const auto* b = reinterpret_cast<const unsigned char*>(m_buffer.data() + m_pos);
    const size_t n = m_end - m_pos;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        m_pos += 3;
        return true;
    }
    bool little = false;
    // FF FE, or < followed by 00, means little-endian; FE FF, or 00 followed by <, means
    // big-endian. Any other start is taken as UTF-8 without further checks.
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == '<' && b[1] == 0)))
        little = true;
    else if (!(n >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0 && b[1] == '<'))))
        return true;
    m_utf16 = true;
    m_decoder = QStringDecoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    m_raw.resize(kChunk);
    // The bytes already buffered are raw UTF-16, so they are transcoded into m_pending and dropped
    // from the buffer, and Fill then refills it with UTF-8 through Pull. m_sourceDone is cleared
    // because a tiny part may already have hit the source's end while UTF-8 still waits in
    // m_pending.
    Transcode(QByteArrayView(m_buffer.data() + m_pos, static_cast<qsizetype>(n)));
    m_end = m_pos;
    m_sourceDone = false;
    return true;
}

XmlReader::Token XmlReader::Next()
{
    if (m_failed)
        return m_token = Token::Failed;
    // The previous token's text and attributes are cleared first, so views taken from the last
    // token must not be used after this call.
    m_text = {};
    m_attributes.clear();
    if (m_pendingEnd) {
        // The end of an empty element: its name is the last one opened.
        m_pendingEnd = false;
        // Swapping moves the name's characters into m_endName before the entry is popped, so
        // m_name and m_qualifiedName keep pointing at live storage. m_elementSpace still holds
        // what the start tag resolved, as no token came between.
        m_endName.swap(m_open.back());
        const size_t colon = m_endName.find(':');
        m_name
            = colon == std::string::npos ? std::string_view(m_endName) : std::string_view(m_endName).substr(colon + 1);
        m_qualifiedName = m_endName;
        m_open.pop_back();
        // Namespace declarations made on this element end with it.
        while (!m_bindings.empty() && m_bindings.back().depth == m_depth)
            m_bindings.pop_back();
        if (--m_depth == 0)
            m_rootClosed = true;
        return m_token = Token::EndElement;
    }
    if (!m_encodingKnown && !DetectEncoding())
        return m_token = Token::Failed;
    for (;;) {
        // atEnd is taken before the step runs. A step that needs more bytes after the source had
        // already ended means the part stops inside markup. If the source ends only during this
        // Fill, the loop runs the step again with atEnd true, so text and the like can take what
        // is left.
        const bool atEnd = m_sourceDone;
        Step step = Step::NeedMore;
        if (m_pos < m_end) {
            // m_inside carries an open comment, CDATA section or instruction over several fills,
            // so its content is skipped or returned in pieces rather than kept whole.
            switch (m_inside) {
            case Inside::CData:
                step = ReadCData(atEnd);
                break;
            case Inside::Comment:
                step = SkipUntil("-->", atEnd);
                break;
            case Inside::Instruction:
                step = SkipUntil("?>", atEnd);
                break;
            case Inside::Nothing:
                step = m_buffer[m_pos] == '<' ? ReadMarkup(atEnd) : ReadText(atEnd);
                break;
            }
        } else if (atEnd) {
            // With every byte read, the document is complete only when nothing like a comment is
            // still open and the root element has closed.
            if (m_inside != Inside::Nothing) {
                Fail(QStringLiteral("注释、CDATA 段或处理指令没有结束"));
                return m_token = Token::Failed;
            }
            if (!m_rootClosed) {
                Fail(m_rootSeen ? QStringLiteral("内容不完整，有元素没有结束") : QStringLiteral("没有任何元素"));
                return m_token = Token::Failed;
            }
            return m_token = Token::End;
        }
        switch (step) {
        case Step::Done:
            return m_token;
        // Skipped means something was consumed that makes no token, such as blanks outside the
        // root, a declaration or a comment, so the loop looks for the next token.
        case Step::Skipped:
            break;
        case Step::NeedMore:
            if (Fill())
                break;
            if (m_failed)
                return m_token = Token::Failed;
            if (atEnd) {
                Fail(QStringLiteral("内容不完整，在标记中间结束"));
                return m_token = Token::Failed;
            }
            break;
        case Step::Failed:
            return m_token = Token::Failed;
        }
    }
}

// Text runs to the next <. Without & or CR it is a view straight into the buffer; otherwise Decode
// writes it into m_decoded. Text that reaches the buffer's end is cut at SafeEnd, so one text node
// may arrive as several Text tokens.
XmlReader::Step XmlReader::ReadText(bool atEnd)
{
    const char* begin = m_buffer.data() + m_pos;
    const char* limit = m_buffer.data() + m_end;
    // Most text in a sheet is a few characters between two tags.
    const char* stop = begin;
    bool special = false;
    for (; stop < limit; ++stop) {
        if (HasClass(*stop, kSpecialInText)) {
            if (*stop == '<')
                break;
            special = true;
        }
    }
    if (stop == limit) {
        stop = atEnd ? limit : SafeEnd(begin, limit);
        if (stop == begin)
            return Step::NeedMore;
    }
    const std::string_view raw(begin, static_cast<size_t>(stop - begin));
    // Outside the root only blanks are allowed, and they are consumed without a token.
    if (m_depth == 0) {
        if (!AllSpace(raw))
            return Fail(QStringLiteral("根元素之外有文字"));
        m_pos += raw.size();
        return Step::Skipped;
    }
    if (special) {
        if (!Decode(raw, false, m_decoded))
            return Step::Failed;
        m_text = m_decoded;
    } else {
        m_text = raw;
    }
    m_pos += raw.size();
    m_token = Token::Text;
    return Step::Done;
}

// Copies runs of plain bytes and replaces what lies between them. In text, a CR or CRLF becomes
// one LF; in an attribute value, a CR, CRLF, LF or tab becomes one space, as XML normalises
// values. For example, "a&#x41;&amp;b" decodes to "aA&b".
bool XmlReader::Decode(std::string_view raw, bool attribute, std::string& out)
{
    out.clear();
    out.reserve(raw.size());
    size_t i = 0;
    while (i < raw.size()) {
        size_t next = i;
        while (next < raw.size() && raw[next] != '&' && raw[next] != '\r'
               && !(attribute && (raw[next] == '\n' || raw[next] == '\t')))
            ++next;
        out.append(raw.substr(i, next - i));
        if (next == raw.size())
            break;
        i = next;
        const char c = raw[i];
        if (c == '\r') {
            out += attribute ? ' ' : '\n';
            i += i + 1 < raw.size() && raw[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        if (c != '&') {
            out += ' ';
            ++i;
            continue;
        }
        const size_t semicolon = raw.find(';', i + 1);
        // A reference must end within kMaxReference bytes of its &; otherwise, or with no ; at
        // all, it is an error.
        if (semicolon == std::string_view::npos || semicolon - i > kMaxReference) {
            Fail(QStringLiteral("“&”后面不是完整的实体引用"));
            return false;
        }
        const std::string_view reference = raw.substr(i + 1, semicolon - i - 1);
        quint32 code = 0;
        // Only XML's five predefined entities and character references are known, and ReadMarkup
        // refuses the DOCTYPE that could declare others.
        if (reference == "lt")
            out += '<';
        else if (reference == "gt")
            out += '>';
        else if (reference == "amp")
            out += '&';
        else if (reference == "quot")
            out += '"';
        else if (reference == "apos")
            out += '\'';
        else if (CharacterReference(reference, code))
            AppendUtf8(out, code);
        else {
            Fail(reference.starts_with('#')
                     ? QStringLiteral("字符引用“&%1;”不是有效的字符")
                           .arg(QString::fromUtf8(reference.data(), static_cast<qsizetype>(reference.size())))
                     : QStringLiteral("未知的实体“&%1;”")
                           .arg(QString::fromUtf8(reference.data(), static_cast<qsizetype>(reference.size()))));
            return false;
        }
        i = semicolon + 1;
    }
    return true;
}

// Chooses by the byte after <: an end tag, a processing instruction (the XML declaration included,
// whose content is skipped), a comment, CDATA or a start tag. For a comment and the like, this
// only sets m_inside and moves past the opening; Next then handles the body.
XmlReader::Step XmlReader::ReadMarkup(bool atEnd)
{
    const size_t available = m_end - m_pos;
    if (available < 2)
        return Step::NeedMore;
    const char* p = m_buffer.data() + m_pos;
    switch (p[1]) {
    case '/':
        return ReadEndTag();
    case '?':
        m_pos += 2;
        m_inside = Inside::Instruction;
        return Step::Skipped;
    case '!': {
        const std::string_view start(p, std::min<size_t>(available, 9));
        if (start.starts_with("<!--")) {
            m_pos += 4;
            m_inside = Inside::Comment;
            return Step::Skipped;
        }
        if (start.starts_with("<![CDATA[")) {
            if (m_depth == 0)
                return Fail(QStringLiteral("根元素之外有 CDATA 段"));
            m_pos += 9;
            m_inside = Inside::CData;
            return Step::Skipped;
        }
        if (start.starts_with("<!DOCTYPE"))
            return Fail(QStringLiteral("含有文档类型声明（DOCTYPE），Office 文件中不允许"));
        // Still too few bytes to tell which it is.
        if (!atEnd && available < 9
            && (std::string_view("<![CDATA[").starts_with(start) || std::string_view("<!DOCTYPE").starts_with(start)
                || std::string_view("<!--").starts_with(start)))
            return Step::NeedMore;
        return Fail(QStringLiteral("无法识别的“<!”标记"));
    }
    default:
        return ReadStartTag();
    }
}

// When the terminator is found, this moves past it and leaves the comment or instruction.
// Otherwise it consumes all but the last terminator-length-minus-one bytes, so a long comment
// never grows the buffer; for "-->" two bytes are kept back.
XmlReader::Step XmlReader::SkipUntil(std::string_view terminator, bool atEnd)
{
    const std::string_view rest(m_buffer.data() + m_pos, m_end - m_pos);
    const size_t found = rest.find(terminator);
    if (found != std::string_view::npos) {
        m_pos += found + terminator.size();
        m_inside = Inside::Nothing;
        return Step::Skipped;
    }
    // At the end, NeedMore makes Next report that the part ended inside markup.
    if (atEnd)
        return Step::NeedMore;
    // The terminator may begin in the last bytes.
    m_pos += rest.size() - std::min(rest.size(), terminator.size() - 1);
    return Step::NeedMore;
}

// CDATA content is returned as Text without decoding references; only CR and CRLF become LF. A
// long section comes in several pieces. For example, with "abc]]" buffered, "abc" is returned and
// "]]" waits for a possible >.
XmlReader::Step XmlReader::ReadCData(bool atEnd)
{
    const std::string_view rest(m_buffer.data() + m_pos, m_end - m_pos);
    const size_t found = rest.find("]]>");
    std::string_view raw;
    if (found != std::string_view::npos) {
        raw = rest.substr(0, found);
        m_pos += found + 3;
        m_inside = Inside::Nothing;
    } else {
        if (atEnd)
            return Step::NeedMore;
        // Keep back what may be the start of "]]>" or a CR before its LF.
        size_t size = rest.size() - std::min<size_t>(rest.size(), 2);
        if (size > 0 && rest[size - 1] == '\r')
            --size;
        if (size == 0)
            return Step::NeedMore;
        raw = rest.substr(0, size);
        m_pos += size;
    }
    // An empty section, or one whose terminator comes right where the last piece stopped, gives no
    // token.
    if (raw.empty())
        return Step::Skipped;
    if (std::memchr(raw.data(), '\r', raw.size())) {
        m_decoded.clear();
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\r') {
                m_decoded += raw[i];
            } else {
                m_decoded += '\n';
                if (i + 1 < raw.size() && raw[i + 1] == '\n')
                    ++i;
            }
        }
        m_text = m_decoded;
    } else {
        m_text = raw;
    }
    m_token = Token::Text;
    return Step::Done;
}

// The whole tag must be in the buffer: each NeedMore returns before m_pos moves, and the tag is
// parsed again from its < after Fill. Decoded values are appended to m_decoded and remembered by
// offset, because m_decoded may move as it grows; their views are built only after all attributes
// are read.
XmlReader::Step XmlReader::ReadStartTag()
{
    const char* const begin = m_buffer.data() + m_pos;
    const char* const limit = m_buffer.data() + m_end;
    const char* p = begin + 1;
    while (p < limit && !EndsName(*p))
        ++p;
    if (p == limit)
        return Step::NeedMore;
    if (p == begin + 1)
        return Fail(QStringLiteral("“<”后面没有元素名称"));
    const std::string_view qualifiedName(begin + 1, static_cast<size_t>(p - begin - 1));
    m_raws.clear();
    m_decoded.clear();
    std::string value;
    bool empty = false;
    for (;;) {
        const char* const beforeSpace = p;
        while (p < limit && IsSpace(*p))
            ++p;
        if (p == limit)
            return Step::NeedMore;
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (p + 1 == limit)
                return Step::NeedMore;
            if (p[1] != '>')
                return Fail(QStringLiteral("“/”后面不是“>”"));
            p += 2;
            empty = true;
            break;
        }
        // XML needs a blank between attributes, so a tag with none, such as a="1"b="2", is
        // refused.
        if (p == beforeSpace)
            return Fail(QStringLiteral("属性之间缺少空格"));
        const char* const nameStart = p;
        while (p < limit && !EndsName(*p))
            ++p;
        if (p == limit)
            return Step::NeedMore;
        if (p == nameStart)
            return Fail(QStringLiteral("属性名称不对"));
        RawAttribute attribute;
        const std::string_view name(nameStart, static_cast<size_t>(p - nameStart));
        const size_t colon = name.find(':');
        if (colon == std::string_view::npos) {
            attribute.name = name;
        } else {
            attribute.prefix = name.substr(0, colon);
            attribute.name = name.substr(colon + 1);
        }
        while (p < limit && IsSpace(*p))
            ++p;
        if (p == limit)
            return Step::NeedMore;
        if (*p != '=')
            return Fail(QStringLiteral("属性“%1”后面缺少“=”")
                            .arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))));
        ++p;
        while (p < limit && IsSpace(*p))
            ++p;
        if (p == limit)
            return Step::NeedMore;
        const char quote = *p;
        if (quote != '"' && quote != '\'')
            return Fail(QStringLiteral("属性值缺少引号"));
        ++p;
        const char* close = p;
        bool special = false;
        while (close < limit && *close != quote) {
            if (HasClass(*close, kSpecialInValue)) {
                if (*close == '<')
                    return Fail(QStringLiteral("属性值中有“<”"));
                special = true;
            }
            ++close;
        }
        if (close == limit)
            return Step::NeedMore;
        const std::string_view raw(p, static_cast<size_t>(close - p));
        if (special) {
            if (!Decode(raw, true, value))
                return Step::Failed;
            attribute.decoded = true;
            attribute.offset = m_decoded.size();
            attribute.size = value.size();
            m_decoded += value;
        } else {
            attribute.value = raw;
        }
        m_raws.push_back(attribute);
        p = close + 1;
    }
    // These checks come after the whole tag is read, so an incomplete tag waits for more bytes
    // instead of being judged early.
    if (m_rootClosed)
        return Fail(QStringLiteral("根元素之后还有元素"));
    if (m_depth >= kMaxDepth) {
        m_failed = true;
        m_failure = QStringLiteral("XML 元素嵌套超过 %1 层（上限），不是正常的工作簿内容").arg(kMaxDepth);
        return Step::Failed;
    }
    m_pos = static_cast<size_t>(p - m_buffer.data());
    for (RawAttribute& attribute : m_raws) {
        if (attribute.decoded)
            attribute.value = std::string_view(m_decoded).substr(attribute.offset, attribute.size);
    }
    const int depth = m_depth + 1;
    // Declarations on this tag are bound at its own depth before its names are resolved, so an
    // element may use a prefix it declares itself, as in <x:a xmlns:x="...">.
    for (const RawAttribute& attribute : m_raws) {
        if (attribute.prefix.empty() && attribute.name == "xmlns")
            m_bindings.push_back({std::string(), SpaceOf(attribute.value), depth});
        else if (attribute.prefix == "xmlns")
            m_bindings.push_back({std::string(attribute.name), SpaceOf(attribute.value), depth});
    }
    m_depth = depth;
    m_rootSeen = true;
    // m_open keeps its own copy of the name, as the buffer may have moved on by the time the end
    // tag is compared with it.
    m_open.emplace_back(qualifiedName);
    // An empty element yields its StartElement now and its EndElement on the next call of Next.
    if (empty)
        m_pendingEnd = true;
    m_qualifiedName = qualifiedName;
    if (!ResolveNames(true))
        return Step::Failed;
    m_token = Token::StartElement;
    return Step::Done;
}

// The newest binding for the prefix wins, so an inner declaration hides an outer one. An empty
// prefix with no binding is in no namespace, and xml is bound by XML itself. Any other unknown
// prefix sets bound to false.
XmlReader::Namespace XmlReader::Resolve(std::string_view prefix, bool& bound) const
{
    bound = true;
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it) {
        if (it->prefix == prefix)
            return it->space;
    }
    if (prefix.empty())
        return Namespace::None;
    if (prefix == "xml")
        return Namespace::Xml;
    bound = false;
    return Namespace::Other;
}

// Splits m_qualifiedName into prefix and local name and resolves the element's namespace; for a
// start tag it also turns m_raws into m_attributes. xmlns declarations are left out, and an
// attribute without a prefix takes nothing from the default declaration, as the XML namespaces
// rules say.
bool XmlReader::ResolveNames(bool startTag)
{
    const size_t colon = m_qualifiedName.find(':');
    const std::string_view prefix
        = colon == std::string_view::npos ? std::string_view() : m_qualifiedName.substr(0, colon);
    m_name = colon == std::string_view::npos ? m_qualifiedName : m_qualifiedName.substr(colon + 1);
    bool bound = true;
    m_elementSpace = Resolve(prefix, bound);
    if (!bound) {
        Fail(QStringLiteral("前缀“%1”没有声明")
                 .arg(QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size()))));
        return false;
    }
    if (!startTag)
        return true;
    for (const RawAttribute& raw : m_raws) {
        if ((raw.prefix.empty() && raw.name == "xmlns") || raw.prefix == "xmlns")
            continue;
        Attribute attribute;
        attribute.name = raw.name;
        attribute.value = raw.value;
        if (!raw.prefix.empty()) {
            attribute.space = Resolve(raw.prefix, bound);
            if (!bound) {
                Fail(QStringLiteral("前缀“%1”没有声明")
                         .arg(QString::fromUtf8(raw.prefix.data(), static_cast<qsizetype>(raw.prefix.size()))));
                return false;
            }
        }
        m_attributes.push_back(attribute);
    }
    return true;
}

// The name runs from after </ to the next >, may end in blanks, and must match the last opened
// name exactly, prefix included: <x:a> closed by </y:a> fails even if both prefixes name one
// namespace. The namespace is resolved before this element's bindings are popped, so its own
// declarations still apply.
XmlReader::Step XmlReader::ReadEndTag()
{
    const char* const begin = m_buffer.data() + m_pos;
    const char* const limit = m_buffer.data() + m_end;
    const char* const close = static_cast<const char*>(std::memchr(begin, '>', static_cast<size_t>(limit - begin)));
    if (!close)
        return Step::NeedMore;
    std::string_view name(begin + 2, static_cast<size_t>(close - begin - 2));
    while (!name.empty() && IsSpace(name.back()))
        name.remove_suffix(1);
    if (m_open.empty() || name != m_open.back())
        return Fail(QStringLiteral("结束标记“</%1>”与开始标记不配对")
                        .arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))));
    m_pos = static_cast<size_t>(close + 1 - m_buffer.data());
    m_qualifiedName = name;
    m_token = Token::EndElement;
    if (!ResolveNames(false))
        return Step::Failed;
    m_open.pop_back();
    while (!m_bindings.empty() && m_bindings.back().depth == m_depth)
        m_bindings.pop_back();
    if (--m_depth == 0)
        m_rootClosed = true;
    return Step::Done;
}
