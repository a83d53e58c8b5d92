#pragma once

#include <QString>
#include <QStringDecoder>

#include <string>
#include <string_view>
#include <vector>

class ByteSource;

// Reads one XML part of a workbook token by token while its bytes arrive, holding only a window
// on the part: memory follows what a reader keeps, not the size of the XML. Namespaces are
// resolved, so that elements are told apart by namespace and not by prefix (a sheet's <c> and an
// extension's <x14:c> are different elements).
//
// What XML says a reader must do is done here: line ends (CR LF and a lone CR) read as LF in
// text and attribute values, attribute values have their tabs and line ends as spaces, the five
// entities and character references are decoded, a part in UTF-16 (with or without its
// byte-order mark) reads as UTF-8. What makes a part no XML is a failure: tags that do not pair,
// a part that stops before its root element closes, text outside the root element, an unknown
// entity, a character reference to no character, a prefix never declared. A document type
// declaration is refused, as the packaging rules of Office files require, and with it entity
// expansion. Nesting deeper than kMaxDepth and start tags longer than kMaxMarkup are refused:
// no workbook comes near them, and without a bound a few kilobytes of compressed nesting cost
// memory in proportion to the depth.
class XmlReader
{
public:
    // The namespaces the workbook readers look at; the transitional and the strict form of a
    // namespace are one.
    enum class Namespace : quint8
    {
        None, // an unprefixed attribute, or an element outside any default namespace
        Other,
        Spreadsheet, // SpreadsheetML's main namespace
        Relationships, // the r: attributes that name a relationship
        PackageRelationships, // the .rels parts
        ContentTypes, // [Content_Types].xml
        Xml, // xml:space and its kind
    };
    enum class Token : quint8
    {
        StartElement,
        EndElement, // also after the start of an empty element (<a/>)
        Text, // character data: a run may come in several tokens
        End, // the part ended after its root element
        Failed, // FailureReason says why
    };
    struct Attribute
    {
        Namespace space = Namespace::None;
        std::string_view name; // without its prefix
        std::string_view value; // decoded
    };

    static constexpr int kMaxDepth = 256;
    static constexpr size_t kMaxMarkup = 1 << 20;

    explicit XmlReader(ByteSource& source);
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    // The next token. The views below stay valid until the next call.
    Token Next();

    // The element just started or ended.
    Namespace ElementSpace() const { return m_elementSpace; }
    std::string_view Name() const { return m_name; }
    bool Is(Namespace space, std::string_view name) const { return m_elementSpace == space && m_name == name; }
    // The attributes of the element just started.
    const std::vector<Attribute>& Attributes() const { return m_attributes; }
    // The value of the attribute of that namespace and name, or nullptr.
    const std::string_view* Find(Namespace space, std::string_view name) const;
    // The character data of a Text token.
    std::string_view Text() const { return m_text; }
    // Elements open around the current token; the root element's start has depth 1.
    int Depth() const { return m_depth; }
    // Bytes taken from the source so far.
    quint64 BytesRead() const { return m_bytesRead; }
    // Why the part failed: a Chinese phrase that mentions XML and says where.
    const QString& FailureReason() const { return m_failure; }

private:
    enum class Step : quint8
    {
        Done, // a token is ready
        Skipped, // markup that makes no token (a comment, a processing instruction)
        NeedMore, // the token goes on past the bytes at hand
        Failed,
    };
    struct Binding
    {
        std::string prefix;
        Namespace space;
        int depth;
    };
    struct RawAttribute
    {
        std::string_view prefix, name;
        std::string_view value; // into the buffer, or into m_decoded when decoded is set
        size_t offset = 0, size = 0;
        bool decoded = false;
    };

    bool Fill();
    qint64 Pull(char* into, qint64 capacity);
    bool DetectEncoding();
    void Transcode(QByteArrayView utf16);
    Step ReadText(bool atEnd);
    Step ReadMarkup(bool atEnd);
    Step ReadStartTag();
    Step ReadEndTag();
    Step ReadCData(bool atEnd);
    Step SkipUntil(std::string_view terminator, bool atEnd);
    Step Fail(const QString& what);
    bool Decode(std::string_view raw, bool attribute, std::string& out);
    bool ResolveNames(bool startTag);
    Namespace Resolve(std::string_view prefix, bool& bound) const;

    ByteSource& m_source;
    std::vector<char> m_buffer;
    size_t m_pos = 0, m_end = 0;
    quint64 m_discarded = 0; // bytes dropped from the front of the buffer so far
    quint64 m_bytesRead = 0;
    bool m_sourceDone = false, m_encodingKnown = false, m_utf16 = false;
    QStringDecoder m_decoder;
    std::vector<char> m_raw;
    std::string m_pending; // transcoded UTF-16 not yet handed to the buffer
    QString m_heldSurrogate;

    // Inside a CDATA section or a skipped comment or instruction that goes on past the buffer.
    enum class Inside : quint8
    {
        Nothing,
        CData,
        Comment,
        Instruction,
    };
    Inside m_inside = Inside::Nothing;

    Token m_token = Token::End;
    bool m_pendingEnd = false, m_rootSeen = false, m_rootClosed = false, m_failed = false;
    int m_depth = 0;
    std::vector<std::string> m_open; // the qualified names of the open elements
    std::vector<Binding> m_bindings;
    Namespace m_elementSpace = Namespace::None;
    std::string_view m_name, m_qualifiedName;
    std::string m_endName; // the name of an empty element, for its end
    std::string_view m_text;
    std::string m_decoded;
    std::vector<RawAttribute> m_raws;
    std::vector<Attribute> m_attributes;
    QString m_failure;
};
