/*
 * Parses criteria text into a list of conditions and matches like-patterns. Reader walks the text
 * with a single index, and each of its methods first skips blanks. Each method advances only past
 * what it accepts; Operator puts the index back when no operator matches. Parse drives Reader one
 * condition at a time through column, operator and value, then expects either the end of the text
 * or a joiner word. Errors come back as text through an out-parameter, and conditions read before
 * a failure stay in the list.
 */
#include "Criteria.h"

#include "DateText.h"

#include <QRegularExpression>

namespace Criteria {

namespace {

class Reader
{
public:
    explicit Reader(const QString& text)
        : m_text(text)
    {
    }

    void SkipBlanks()
    {
        while (m_i < m_text.size() && m_text[m_i].isSpace())
            ++m_i;
    }
    bool AtEnd()
    {
        SkipBlanks();
        return m_i >= m_text.size();
    }
    QString Word()
    {
        SkipBlanks();
        const qsizetype start = m_i;
        // Letters, digits, "_" and any code unit from 0x80 up make a word, so a non-Latin column
        // name needs no brackets; at a symbol the word is empty.
        while (m_i < m_text.size()
               && (m_text[m_i].isLetterOrNumber() || m_text[m_i] == u'_' || m_text[m_i].unicode() >= 0x80))
            ++m_i;
        return m_text.mid(start, m_i - start);
    }
    bool Column(QString& name)
    {
        SkipBlanks();
        // A bracketed name may hold spaces. A missing "]" or an empty "[]" fails.
        if (m_i < m_text.size() && m_text[m_i] == u'[') {
            const qsizetype end = m_text.indexOf(u']', m_i + 1);
            if (end < 0)
                return false;
            name = m_text.mid(m_i + 1, end - m_i - 1);
            m_i = end + 1;
            return !name.isEmpty();
        }
        name = Word();
        return !name.isEmpty();
    }
    bool Operator(QString& op)
    {
        SkipBlanks();
        // Two-character operators are tried first, so "<=" is not read as "<" followed by a value
        // starting with "=".
        for (const char* candidate : {"<>", "<=", ">=", "=", "<", ">"}) {
            const QLatin1String c(candidate);
            if (m_text.mid(m_i, c.size()) == c) {
                op = c;
                m_i += c.size();
                return true;
            }
        }
        const qsizetype save = m_i;
        // "like" must be a whole word in any case, so "likely" is no operator.
        if (Word().compare(u"like", Qt::CaseInsensitive) == 0) {
            op = QStringLiteral("like");
            return true;
        }
        // The index is put back so a failed attempt consumes nothing.
        m_i = save;
        return false;
    }
    bool Value(QVariant& value, QString& error)
    {
        SkipBlanks();
        if (m_i >= m_text.size()) {
            error = QStringLiteral("条件缺少要比较的值");
            return false;
        }
        const QChar c = m_text[m_i];
        if (c == u'\'') {
            QString text;
            ++m_i;
            while (m_i < m_text.size()) {
                if (m_text[m_i] == u'\'') {
                    // A doubled quote stands for one quote, so 'O''Brien' gives O'Brien.
                    if (m_i + 1 < m_text.size() && m_text[m_i + 1] == u'\'') {
                        text += u'\'';
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    value = text;
                    return true;
                }
                text += m_text[m_i++];
            }
            error = QStringLiteral("条件中的引号没有闭合");
            return false;
        }
        if (c == u'#') {
            const qsizetype end = m_text.indexOf(u'#', m_i + 1);
            if (end < 0) {
                error = QStringLiteral("条件中的日期缺少结尾的 #");
                return false;
            }
            const auto date = DateText::Parse(QStringView(m_text).mid(m_i + 1, end - m_i - 1));
            if (!date) {
                error = QStringLiteral("条件中的日期无效");
                return false;
            }
            value = *date;
            m_i = end + 1;
            return true;
        }
        // The sign, digits, ".", "e" and "E" are collected, then an integer is tried before a
        // real. "42" gives qint64 42, while "4.5" and "1e3" give doubles 4.5 and 1000.
        const qsizetype start = m_i;
        if (c == u'-' || c == u'+')
            ++m_i;
        while (m_i < m_text.size()
               && (m_text[m_i].isDigit() || m_text[m_i] == u'.' || m_text[m_i] == u'e' || m_text[m_i] == u'E'))
            ++m_i;
        const QString number = m_text.mid(start, m_i - start);
        bool ok = false;
        const qint64 integer = number.toLongLong(&ok);
        if (ok) {
            value = integer;
            return true;
        }
        const double real = number.toDouble(&ok);
        if (ok) {
            value = real;
            return true;
        }
        // The message quotes up to 20 characters of the text that is not a value.
        error = QStringLiteral("条件中的值“%1”既不是数字，也不是带引号的文字或 #日期#").arg(m_text.mid(start).left(20));
        return false;
    }

private:
    // m_text is held by reference, so a Reader must not outlive the text it was given.
    const QString& m_text;
    qsizetype m_i = 0;
};

} // namespace

// "[Unit Price] >= 10 AND Name like 'A%'" gives two conditions, and the second has the joiner
// "and" because joiners are lowered.
bool Parse(const QString& text, std::vector<Condition>& out, QString& error)
{
    out.clear();
    Reader reader(text);
    QString joiner;
    while (true) {
        Condition condition;
        condition.joiner = joiner;
        if (!reader.Column(condition.column)) {
            error = QStringLiteral("条件缺少字段名");
            return false;
        }
        if (!reader.Operator(condition.op)) {
            error = QStringLiteral("条件缺少比较符（= <> < > <= >= like）");
            return false;
        }
        if (!reader.Value(condition.value, error))
            return false;
        out.push_back(condition);
        // The text may end only after a full value. Anything else that follows must be "and" or
        // "or".
        if (reader.AtEnd())
            return true;
        joiner = reader.Word().toLower();
        if (joiner != u"and" && joiner != u"or") {
            error = QStringLiteral("条件之间只能用 and 或 or 连接");
            return false;
        }
    }
}

// "A%" becomes the anchored expression "A.*", and "ab_" matches "abc". Every other character is
// escaped, so "." in a pattern is literal.
bool Like(const QString& text, const QString& pattern)
{
    QString expression;
    for (const QChar c : pattern) {
        if (c == u'%' || c == u'*')
            expression += QStringLiteral(".*");
        else if (c == u'_' || c == u'?')
            expression += u'.';
        else
            expression += QRegularExpression::escape(QString(c));
    }
    // With dots matching everything, "%" also spans line breaks inside the text.
    const QRegularExpression re(QRegularExpression::anchoredPattern(expression),
                                QRegularExpression::CaseInsensitiveOption
                                    | QRegularExpression::DotMatchesEverythingOption);
    return re.match(text).hasMatch();
}

} // namespace Criteria
