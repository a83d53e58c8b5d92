// The XML reader under the workbook parts, fed whole and a few bytes at a time: every token,
// decoded text and failure must come out the same wherever the pieces break.
#include "XmlReader.h"

#include "ByteSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using Space = XmlReader::Namespace;
using Token = XmlReader::Token;

// Both URIs name the spreadsheet vocabulary; the first two cases expect each to come out as
// Space::Spreadsheet ('S'), so the transitional and strict files read alike.
const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kStrict = "http://purl.oclc.org/ooxml/spreadsheetml/main";

// Hands out the bytes piece by piece.
class PieceSource : public ByteSource
{
public:
    // Each Read hands over at most `piece` bytes. A piece of 1 makes the reader resume at every
    // byte boundary, including inside a multi-byte UTF-8 character, an entity name, a CDATA end
    // marker or a CR LF pair.
    PieceSource(std::string bytes, size_t piece)
        : m_bytes(std::move(bytes))
        , m_piece(piece)
    {
    }
    qint64 Read(char* buffer, qint64 capacity) override
    {
        // The smallest of piece, capacity and the bytes left. For 10 bytes in pieces of 3 with a
        // large capacity, the reads return 3, 3, 3, 1 and then 0 once m_position equals the size.
        const size_t count = std::min({m_piece, static_cast<size_t>(capacity), m_bytes.size() - m_position});
        std::memcpy(buffer, m_bytes.data() + m_position, count);
        m_position += count;
        return static_cast<qint64>(count);
    }
    // The reason is always empty, so any reason that starts with "XML" comes from the reader
    // itself and not from the source.
    QString FailureReason() const override { return {}; }

private:
    std::string m_bytes;
    size_t m_piece;
    size_t m_position = 0;
};

// One letter per namespace keeps the expected token strings short. '-' is no namespace; '?' is
// reached only by a value outside the listed enumerators.
char SpaceLetter(Space space)
{
    switch (space) {
    case Space::None:
        return '-';
    case Space::Other:
        return 'O';
    case Space::Spreadsheet:
        return 'S';
    case Space::Relationships:
        return 'R';
    case Space::PackageRelationships:
        return 'P';
    case Space::ContentTypes:
        return 'C';
    case Space::Xml:
        return 'X';
    }
    return '?';
}

// The tokens as text: <S:c r=A1> for a start, </S:c> for an end, "text" (runs joined), and at
// the end END or FAILED with the start of the reason.
std::string Tokens(const std::string& xml, size_t piece)
{
    PieceSource source(xml, piece);
    XmlReader reader(source);
    std::string out, text;
    // Text tokens are collected until the next tag or the end and printed as one quoted run. The
    // output is then the same however the reader splits the text across pieces, and an empty run
    // prints nothing.
    auto flush = [&] {
        if (!text.empty())
            out += '"' + text + '"';
        text.clear();
    };
    for (;;) {
        // The loop leaves only through End or Failed, so a reader that never reaches either one
        // hangs the test.
        switch (reader.Next()) {
        case Token::StartElement:
            flush();
            out += '<';
            out += SpaceLetter(reader.ElementSpace());
            out += ':' + std::string(reader.Name());
            for (const XmlReader::Attribute& attribute : reader.Attributes()) {
                out += ' ';
                out += SpaceLetter(attribute.space);
                out += ':' + std::string(attribute.name) + '=' + std::string(attribute.value);
            }
            out += '>';
            break;
        case Token::EndElement:
            flush();
            out += "</";
            out += SpaceLetter(reader.ElementSpace());
            out += ':' + std::string(reader.Name()) + '>';
            break;
        case Token::Text:
            text += reader.Text();
            break;
        case Token::End:
            flush();
            return out + "END";
        case Token::Failed:
            flush();
            // Only the first 24 characters of the reason are kept; the failure test looks for
            // "FAILED XML" and, for the depth case, for the limit.
            return out + "FAILED " + reader.FailureReason().left(24).toStdString();
        }
    }
}

// Writes each UTF-16 code unit of the QString as two bytes in the chosen order, after an optional
// byte-order mark. A character beyond the BMP comes out as its surrogate pair; 'a' (0x0061) gives
// 0x61 0x00 when little and 0x00 0x61 otherwise.
std::string Utf16(const std::string& utf8, bool little, bool mark)
{
    const QString text = QString::fromStdString(utf8);
    std::string out;
    if (mark)
        out += little ? "\xFF\xFE" : "\xFE\xFF";
    for (const QChar c : text) {
        const char high = static_cast<char>(c.unicode() >> 8), low = static_cast<char>(c.unicode() & 0xFF);
        out += little ? low : high;
        out += little ? high : low;
    }
    return out;
}

// Nested(2) is "<a><a></a></a>". The tests use 256 levels, which must read to the end, and 257,
// which must fail.
std::string Nested(int depth)
{
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<a>";
    for (int i = 0; i < depth; ++i)
        xml += "</a>";
    return xml;
}

TEST(XmlReaderTest, ReadsTheSameWhereverThePiecesBreak)
{
    const struct
    {
        std::string xml;
        std::string tokens;
    } cases[] = {
        // Namespaces by declaration, not by prefix; strict and transitional are one.
        {"<w xmlns=\"" + kMain + "\" xmlns:x=\"urn:other\"><x:c/><c a=\"1\" x:b=\"2\"/></w>",
         "<S:w><O:c></O:c><S:c -:a=1 O:b=2></S:c></S:w>END"},
        {"<s:w xmlns:s=\"" + kStrict + "\"><s:c/><c/></s:w>", "<S:w><S:c></S:c><-:c></-:c></S:w>END"},
        {"<a xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:id=\"rId1\" "
         "xml:space=\"preserve\"/>",
         "<-:a R:id=rId1 X:space=preserve></-:a>END"},
        // Line ends and blanks, as XML reads them; a CR by reference stays.
        {"<a b=\"1\r\n2\t3\n4\rx\">x\r\ny\rz&#13;w\r</a>", "<-:a -:b=1 2 3 4 x>\"x\ny\nz\rw\n\"</-:a>END"},
        // Entities and character references.
        {"<a>&lt;&gt;&amp;&quot;&apos;&#x4E2D;&#25991;&#x1F600;</a>", "<-:a>\"<>&\"'中文😀\"</-:a>END"},
        // CDATA, comments and processing instructions.
        {"<?xml version=\"1.0\"?>\r\n<!-- a -- b --><a><?pi x?>t<![CDATA[x]]y]]]><![CDATA[z\r\n<&]]>u<!-- --></a>\n",
         "<-:a>\"tx]]y]z\n<&u\"</-:a>END"},
        // A byte-order mark of UTF-8.
        {"\xEF\xBB\xBF<a/>", "<-:a></-:a>END"},
    };
    // Every case is read at piece sizes 1, 2, 3 and 7, so breaks fall at different offsets. A
    // piece of 1 << 20 hands these short documents over in one read.
    for (const auto& c : cases) {
        for (const size_t piece : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(1) << 20})
            EXPECT_EQ(Tokens(c.xml, piece), c.tokens) << c.xml << " in pieces of " << piece;
    }
    // As deep as the limit allows.
    EXPECT_TRUE(Tokens(Nested(256), 1 << 20).ends_with("</-:a>END"));
}

TEST(XmlReaderTest, ReadsUtf16WithOrWithoutItsMark)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a b=\"姓名\">张三😀</a>";
    for (const bool little : {true, false}) {
        for (const bool mark : {true, false}) {
            // Pieces of 1 and 3 split code units and the emoji's surrogate pair. Without a mark,
            // the expected tokens come out only if the reader finds the byte order from the first
            // bytes.
            for (const size_t piece : {size_t(1), size_t(3), size_t(1) << 20})
                EXPECT_EQ(Tokens(Utf16(xml, little, mark), piece), "<-:a -:b=姓名>\"张三😀\"</-:a>END")
                    << little << mark << piece;
        }
    }
}

TEST(XmlReaderTest, WhatIsNoXmlFails)
{
    // Each case breaks a different rule: tags that do not match or are not closed, anything
    // outside a single root, unknown or out-of-range references, declared entities, undeclared
    // prefixes, badly formed attributes, open comments or CDATA, empty or truncated input, and one
    // level past the depth limit.
    const std::string cases[] = {
        "<a></b>",
        "<a>",
        "<a/>text",
        "<a/><b/>",
        "text<a/>",
        "<a>&nbsp;</a>",
        "<a>&#0;</a>",
        "<a>&#xD800;</a>",
        "<a>&#x110000;</a>",
        "<a>&amp</a>",
        "<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>",
        "<x:a/>",
        "<a b=c/>",
        "<a b=\"<\"/>",
        "<a b=\"1\"c=\"2\"/>",
        "<a><!-- open</a>",
        "<a><![CDATA[open</a>",
        "",
        "<a",
        Nested(257),
    };
    for (const std::string& xml : cases) {
        for (const size_t piece : {size_t(1), size_t(1) << 20}) {
            const std::string tokens = Tokens(xml, piece);
            // Only the prefix of the reason is checked, at a piece of 1 and in one read; the
            // wording after "XML" may vary.
            EXPECT_NE(tokens.find("FAILED XML"), std::string::npos)
                << xml << " in pieces of " << piece << ": " << tokens;
        }
    }
    EXPECT_NE(Tokens(Nested(257), 1 << 20).find("256"), std::string::npos);
}

} // namespace
