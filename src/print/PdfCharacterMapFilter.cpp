/*
 * Streams a PDF through to target and rewrites the glyph-to-character lines found between
 * beginbfrange and endbfrange. writeData keeps the bytes not yet written in m_pending. Outside a
 * map it passes everything except the last bytes that could start the keyword; inside a map it
 * takes whole lines, corrects each one and passes it on. Pass writes a prefix of m_pending and
 * removes it, and sets m_failed on the first short write, after which every write fails. Flush,
 * which the destructor also runs, sends what remains. PrintFontCorrections builds its replacements
 * once per process.
 */
#include "PdfCharacterMapFilter.h"

#include <QFont>
#include <QRawFont>

namespace {

const QByteArray kMapBegin = QByteArrayLiteral("beginbfrange");
const QByteArray kMapEnd = QByteArrayLiteral("endbfrange");
// A map's lines are short; a longer run without a line break is no map after all.
constexpr qsizetype kLongestMapLine = 8192;

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

} // namespace

PdfCharacterMapFilter::PdfCharacterMapFilter(QIODevice& target, QHash<char16_t, char16_t> corrections)
    : m_target(target)
    , m_corrections(std::move(corrections))
{
}

PdfCharacterMapFilter::~PdfCharacterMapFilter()
{
    Flush();
}

qint64 PdfCharacterMapFilter::readData(char* /*data*/, qint64 /*maxSize*/)
{
    // Write-only: reading always fails.
    return -1;
}

qint64 PdfCharacterMapFilter::writeData(const char* data, qint64 size)
{
    if (m_failed)
        return -1;
    m_pending.append(data, static_cast<qsizetype>(size));
    for (;;) {
        if (!m_inMap) {
            // Example: if 30 bytes are held and the 12-byte keyword is not among them, 18 are
            // written and 12 are kept.
            const qsizetype begin = m_pending.indexOf(kMapBegin);
            if (begin < 0) {
                // The start of a keyword may be at the end; the rest can go.
                if (!Pass(std::max<qsizetype>(0, m_pending.size() - kMapBegin.size())))
                    return -1;
                break;
            }
            // Passes bytes up to and including the keyword; the rest of its line then goes through
            // the line handling, where CorrectLine finds fewer than three codes and leaves it as
            // it is.
            if (!Pass(begin + kMapBegin.size()))
                return -1;
            m_inMap = true;
            continue;
        }
        const qsizetype lineEnd = m_pending.indexOf('\n');
        if (lineEnd < 0) {
            // A held run longer than kLongestMapLine without a newline ends map mode, and those
            // bytes go out as ordinary content.
            if (m_pending.size() > kLongestMapLine) {
                m_inMap = false;
                continue;
            }
            break;
        }
        QByteArray line = m_pending.left(lineEnd + 1);
        // The end keyword's line passes unchanged, and map handling stops after it.
        if (line.trimmed() == kMapEnd)
            m_inMap = false;
        else
            CorrectLine(line);
        // A corrected line keeps its length, so writing it over the front of m_pending lets Pass
        // send it from the buffer.
        m_pending.replace(0, line.size(), line);
        if (!Pass(line.size()))
            return -1;
    }
    // Every byte counts as written, even those still held; they go out with later data or at
    // Flush.
    return size;
}

bool PdfCharacterMapFilter::Pass(qsizetype size)
{
    if (size <= 0)
        return true;
    // A short write counts as a failure: the target's error becomes this device's, and nothing
    // more is written.
    if (m_target.write(m_pending.constData(), size) != size) {
        m_failed = true;
        setErrorString(m_target.errorString());
        return false;
    }
    m_pending.remove(0, size);
    return true;
}

bool PdfCharacterMapFilter::Flush()
{
    if (m_failed)
        return false;
    return Pass(m_pending.size());
}

void PdfCharacterMapFilter::CorrectLine(QByteArray& line) const
{
    // "<first> <last> <character>" or "<first> <last> [<character> ...]": the first two codes are
    // glyphs. A single character starts a run of consecutive ones unless first and last are equal;
    // such a run is left as it is (it would need a different length).
    QList<qsizetype> codes;
    // Records the first digit of each code of exactly four hex digits in angle brackets; codes of
    // any other length are not matched.
    for (qsizetype at = 0; at + 5 < line.size(); ++at) {
        if (line[at] == '<' && line[at + 5] == '>' && IsHex(line[at + 1]) && IsHex(line[at + 2]) && IsHex(line[at + 3])
            && IsHex(line[at + 4]))
            codes << at + 1;
    }
    if (codes.size() < 3)
        return;
    const bool array = line.indexOf('[') >= 0;
    // Without brackets, only a line of the form first, last, character with first equal to last is
    // rewritten. For example, <0102> <0102> <0041> qualifies, but <0102> <0104> <0041> does not.
    if (!array && (codes.size() != 3 || line.mid(codes[0], 4) != line.mid(codes[1], 4)))
        return;
    for (qsizetype index = 2; index < codes.size(); ++index) {
        bool ok = false;
        // Codes from the third one on are characters. Each one found in the corrections is
        // replaced by four uppercase hex digits, so the line keeps its length.
        const auto character = static_cast<char16_t>(line.mid(codes[index], 4).toUShort(&ok, 16));
        const auto correction = m_corrections.constFind(character);
        if (!ok || correction == m_corrections.constEnd())
            continue;
        const QByteArray hex = QByteArray::number(static_cast<uint>(*correction), 16).toUpper().rightJustified(4, '0');
        line.replace(codes[index], 4, hex);
    }
}

QHash<char16_t, char16_t> PdfCharacterMapFilter::PrintFontCorrections()
{
    // Built on the first call and kept for the process; every call returns a copy.
    static const QHash<char16_t, char16_t> corrections = [] {
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(100);
        const QRawFont raw = QRawFont::fromFont(font);
        QHash<quint32, char16_t> unified;
        QString ideographs;
        // Maps each glyph to the lowest ideograph in U+3400 to U+9FFF drawn with it.
        for (char16_t c = 0x3400; c <= 0x9FFF; ++c)
            ideographs += QChar(c);
        const QList<quint32> glyphs = raw.glyphIndexesForString(ideographs);
        for (qsizetype i = 0; i < glyphs.size() && i < ideographs.size(); ++i) {
            if (glyphs[i] != 0 && !unified.contains(glyphs[i]))
                unified.insert(glyphs[i], ideographs[i].unicode());
        }
        QHash<char16_t, char16_t> result;
        // Each radical in U+2E80 to U+2FDF whose glyph belongs to one of those ideographs is
        // corrected to that ideograph; a radical with a glyph of its own gets no entry.
        for (char16_t c = 0x2E80; c <= 0x2FDF; ++c) {
            const QList<quint32> glyph = raw.glyphIndexesForString(QString(QChar(c)));
            if (!glyph.isEmpty() && unified.contains(glyph.first()))
                result.insert(c, unified.value(glyph.first()));
        }
        // The tab is corrected to the space only when the font draws both with the same glyph.
        if (raw.glyphIndexesForString(QStringLiteral("\t")) == raw.glyphIndexesForString(QStringLiteral(" ")))
            result.insert(u'\t', u' ');
        return result;
    }();
    return corrections;
}
