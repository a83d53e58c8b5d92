/*
 * Translates one statement of the Access dialect into engine SQL. Lex splits the text into tokens
 * that keep their raw spelling. Translate removes "[this file's path]." qualifiers, builds a list
 * of the non-space tokens, and dispatches on the first word. Most shapes pass through as the
 * rejoined raw tokens, so their spacing is kept. "select * from T" gains a hidden identity column,
 * and "create table" is rebuilt column by column with mapped types, collation, checks and date
 * triggers. Any other shape, and any malformed input, comes back as a Translation with its error
 * set.
 */
#include "StatementTranslator.h"

#include <QFileInfo>

#include <vector>

namespace StatementTranslator {

namespace {

// Token classes. Space also stands for a "--" comment, so the later passes skip both the same way.
enum class Tok
{
    Space,
    Word,
    Number,
    SquareQuotedName, // [name]
    QuotedName, // "name"
    String, // 'text'
    Param, // ?
    Punct,
};

struct Token
{
    Tok type;
    QString raw; // as written
    QString value; // the name or text inside the quotes; the lower-case word for words
};

// Letters, digits, "_", "$" and every non-ASCII character continue a word, so a name written in
// Chinese lexes as one Word.
bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

// Scans left to right, and each branch consumes exactly one token. On an unclosed bracket or quote
// it sets error and returns false, leaving tokens partly filled. Joining every raw spelling gives
// back the text, except that each "--" comment becomes a single space.
bool Lex(const QString& text, std::vector<Token>& tokens, QString& error)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && text[i].isSpace())
                ++i;
            tokens.push_back({Tok::Space, text.mid(start, i - start), {}});
        } else if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            while (i < n && text[i] != u'\n')
                ++i;
            tokens.push_back({Tok::Space, QStringLiteral(" "), {}});
        } else if (c == u'[') {
            // Square brackets have no escape, so the name ends at the first "]".
            const qsizetype end = text.indexOf(u']', i + 1);
            if (end < 0) {
                error = QStringLiteral("语句中的方括号没有闭合");
                return false;
            }
            i = end + 1;
            tokens.push_back({Tok::SquareQuotedName, text.mid(start, i - start), text.mid(start + 1, end - start - 1)});
        } else if (c == u'\'' || c == u'"') {
            QString value;
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == c) {
                    if (i + 1 < n && text[i + 1] == c) {
                        value += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed) {
                error = QStringLiteral("语句中的引号没有闭合");
                return false;
            }
            tokens.push_back({c == u'\'' ? Tok::String : Tok::QuotedName, text.mid(start, i - start), value});
        } else if (c.isDigit()) {
            // After its first digit a number takes in letters and dots, so "12.5" and "3abc" are
            // each one Number token. A sign before a number is a separate Punct token.
            while (i < n && (text[i].isLetterOrNumber() || text[i] == u'.'))
                ++i;
            tokens.push_back({Tok::Number, text.mid(start, i - start), text.mid(start, i - start)});
        } else if (IsWordChar(c)) {
            while (i < n && IsWordChar(text[i]))
                ++i;
            const QString word = text.mid(start, i - start);
            tokens.push_back({Tok::Word, word, word.toLower()});
        } else if (c == u'?') {
            ++i;
            tokens.push_back({Tok::Param, QStringLiteral("?"), {}});
        } else {
            ++i;
            // Two-character operators stay one token.
            if (i < n) {
                // "<=" becomes one token, while "=<" stays two, because "=<" is not in the list.
                const QString pair = text.mid(start, 2);
                if (pair == u"<>" || pair == u"<=" || pair == u">=" || pair == u"!=" || pair == u"||")
                    ++i;
            }
            tokens.push_back({Tok::Punct, text.mid(start, i - start), text.mid(start, i - start)});
        }
    }
    return true;
}

// A bare word, a [bracketed] name and a "quoted" name can each name a table or a column.
bool IsName(const Token& t)
{
    return t.type == Tok::Word || t.type == Tok::SquareQuotedName || t.type == Tok::QuotedName;
}

// A bare word keeps its case as written. A quoted name gives its inner text, with doubled quotes
// already undone.
QString NameOf(const Token& t)
{
    return t.type == Tok::Word ? t.raw : t.value;
}

// Accepts null, so callers can pass a position past the end. Words compare in lower case, so
// "FROM" matches "from".
bool IsWord(const Token* t, const char* lowerWord)
{
    return t && t->type == Tok::Word && t->value == QLatin1String(lowerWord);
}

bool IsPunct(const Token* t, const char* punct)
{
    return t && t->type == Tok::Punct && t->value == QLatin1String(punct);
}

// Reports whether the bracketed reference names the open file. It first compares absolute paths
// after turning backslashes into slashes, then canonical paths. A canonical path is empty for a
// missing file, so two missing files never match on that second test.
bool SamePath(const QString& reference, const QString& thisFile)
{
    if (reference.isEmpty() || thisFile.isEmpty())
        return false;
    QString normalized = reference;
    normalized.replace(u'\\', u'/');
    const QFileInfo a(normalized), b(thisFile);
    if (a.absoluteFilePath() == b.absoluteFilePath())
        return true;
    const QString ca = a.canonicalFilePath(), cb = b.canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

// A bracketed name counts as another file when it has a slash or a database extension. Other
// bracketed names before a dot are left alone.
bool LooksLikePath(const QString& name)
{
    return name.contains(u'/') || name.contains(u'\\') || name.endsWith(u".mdb", Qt::CaseInsensitive)
        || name.endsWith(u".accdb", Qt::CaseInsensitive);
}

bool IsWorkbookReference(const QString& name)
{
    return name.contains(u"excel", Qt::CaseInsensitive) && name.contains(u"database=", Qt::CaseInsensitive);
}

// Rebuilds the statement text from the raw spellings, so every token that was not erased passes
// through unchanged.
QString Join(const std::vector<Token>& tokens)
{
    QString out;
    for (const Token& t : tokens)
        out += t.raw;
    return out;
}

// A column type of the Access dialect, and what the engine keeps of it.
struct ColumnType
{
    QString declared; // the engine's declared type (it also decides the field type read back)
    enum Check
    {
        None,
        Integer,
        Number,
        Date
    } check
        = None;
    // Inclusive bounds, used only by Integer checks.
    qint64 low = 0, high = 0;
    // Text columns get the case-insensitive collation.
    bool text = false;
};

// Maps an Access type word, in any case, to the engine's declared type and its check. size is the
// text inside the parentheses and is kept only for text types: TEXT(50) stays TEXT(50), while
// DECIMAL(10,2) becomes DECIMAL. Returns false for an unknown word.
bool MapType(const QString& word, const QString& size, ColumnType& type)
{
    const QString w = word.toUpper();
    type = ColumnType();
    if (w == u"TEXT" || w == u"VARCHAR" || w == u"CHAR" || w == u"NVARCHAR" || w == u"NCHAR" || w == u"STRING"
        || w == u"ALPHANUMERIC" || w == u"CHARACTER") {
        type.declared = size.isEmpty() ? QStringLiteral("TEXT") : QStringLiteral("TEXT(%1)").arg(size);
        type.text = true;
    } else if (w == u"MEMO" || w == u"LONGTEXT" || w == u"NTEXT" || w == u"LONGCHAR" || w == u"NOTE") {
        type.declared = QStringLiteral("LONGTEXT");
        type.text = true;
    } else if (w == u"INTEGER" || w == u"INT" || w == u"LONG" || w == u"INTEGER4" || w == u"COUNTER"
               || w == u"AUTOINCREMENT") {
        // COUNTER and AUTOINCREMENT get only the declared type and the range check of a 32-bit
        // integer from this mapping.
        type = {QStringLiteral("INTEGER"), ColumnType::Integer, -2147483648LL, 2147483647LL};
    } else if (w == u"SMALLINT" || w == u"SHORT" || w == u"INTEGER2") {
        type = {QStringLiteral("SMALLINT"), ColumnType::Integer, -32768, 32767};
    } else if (w == u"BYTE" || w == u"TINYINT" || w == u"INTEGER1") {
        type = {QStringLiteral("TINYINT"), ColumnType::Integer, 0, 255};
    } else if (w == u"DOUBLE" || w == u"FLOAT" || w == u"FLOAT8" || w == u"NUMBER") {
        type = {QStringLiteral("DOUBLE"), ColumnType::Number};
    } else if (w == u"REAL" || w == u"SINGLE" || w == u"FLOAT4") {
        type = {QStringLiteral("REAL"), ColumnType::Number};
    } else if (w == u"CURRENCY" || w == u"MONEY") {
        type = {QStringLiteral("CURRENCY"), ColumnType::Number};
    } else if (w == u"DECIMAL" || w == u"NUMERIC" || w == u"DEC") {
        type = {QStringLiteral("DECIMAL"), ColumnType::Number};
    } else if (w == u"DATE" || w == u"DATETIME" || w == u"TIME" || w == u"TIMESTAMP") {
        type = {w == u"DATE" ? QStringLiteral("DATE") : QStringLiteral("DATETIME"), ColumnType::Date};
    } else if (w == u"YESNO" || w == u"BIT" || w == u"LOGICAL" || w == u"LOGICAL1" || w == u"BOOLEAN") {
        // Yes/No columns allow the range -1 through 1, so both -1 and 1 can stand for true.
        type = {QStringLiteral("YESNO"), ColumnType::Integer, -1, 1};
    } else if (w == u"BINARY" || w == u"VARBINARY" || w == u"LONGBINARY" || w == u"OLEOBJECT" || w == u"IMAGE"
               || w == u"GENERAL") {
        type = {QStringLiteral("BLOB"), ColumnType::None};
    } else {
        return false;
    }
    return true;
}

// Builds the column's CHECK clause, in which NULL always passes, so a nullable column stays
// nullable. For an INTEGER column n it yields: CONSTRAINT "n" CHECK ("n" IS NULL OR (integer
// function("n", -2147483648, 2147483647))).
QString CheckClause(const QString& column, const ColumnType& type)
{
    const QString c = Quote(column);
    QString condition;
    switch (type.check) {
    case ColumnType::None:
        return {};
    case ColumnType::Integer:
        condition = QStringLiteral("%1(%2, %3, %4)")
                        .arg(QLatin1String(kIntegerFunction), c, QString::number(type.low), QString::number(type.high));
        break;
    case ColumnType::Number:
        condition = QStringLiteral("%1(%2)").arg(QLatin1String(kNumberFunction), c);
        break;
    case ColumnType::Date:
        // A date passes when the date function gives something other than NULL for it.
        condition = QStringLiteral("%1(%2) IS NOT NULL").arg(QLatin1String(kDateFunction), c);
        break;
    }
    // The constraint carries the column's name, so a refusal can say which column it was.
    return QStringLiteral(" CONSTRAINT %1 CHECK (%2 IS NULL OR (%3))").arg(c, c, condition);
}

Translation Refuse(const QString& why)
{
    Translation t;
    t.error = why;
    return t;
}

// Walks the significant tokens from index 2, just past "create table". A column's attribute words
// must be NOT NULL, NULL, PRIMARY KEY or UNIQUE; anything else, such as DEFAULT or a table-level
// constraint, is refused. The result is one CREATE TABLE followed by two triggers for each DATE
// column, and the caller runs them together.
Translation TranslateCreateTable(const std::vector<const Token*>& sig)
{
    // create table NAME ( column TYPE [(n[,m])] [NOT NULL | NULL | PRIMARY KEY | UNIQUE]..., ... )
    const QString malformed = QStringLiteral("建表语句的格式不对");
    size_t i = 2;
    if (i >= sig.size() || !IsName(*sig[i]))
        return Refuse(malformed);
    const QString table = NameOf(*sig[i++]);
    if (!IsPunct(i < sig.size() ? sig[i] : nullptr, "("))
        return Refuse(malformed);
    ++i;
    QStringList columns;
    QStringList triggers;
    while (true) {
        if (i + 1 >= sig.size() || !IsName(*sig[i]) || sig[i + 1]->type != Tok::Word)
            return Refuse(malformed);
        const QString column = NameOf(*sig[i]);
        const QString typeWord = sig[i + 1]->raw;
        i += 2;
        QString size;
        if (IsPunct(i < sig.size() ? sig[i] : nullptr, "(")) {
            // Requires a number and at least one more token after "(", so a statement that ends at
            // "(" is refused.
            if (i + 2 >= sig.size() || sig[i + 1]->type != Tok::Number)
                return Refuse(malformed);
            size = sig[i + 1]->raw;
            i += 2;
            // A second number after a comma, as in DECIMAL(10,2), is consumed so that the closing
            // parenthesis is found.
            if (IsPunct(sig[i], ",") && i + 1 < sig.size() && sig[i + 1]->type == Tok::Number) {
                size += u',' + sig[i + 1]->raw;
                i += 2;
            }
            if (!IsPunct(i < sig.size() ? sig[i] : nullptr, ")"))
                return Refuse(malformed);
            ++i;
        }
        ColumnType type;
        if (!MapType(typeWord, size, type))
            return Refuse(QStringLiteral("不认识的字段类型“%1”").arg(typeWord));
        QString definition = Quote(column) + u' ' + type.declared;
        while (i < sig.size() && sig[i]->type == Tok::Word) {
            const QString& w = sig[i]->value;
            if (w == u"not" && IsWord(i + 1 < sig.size() ? sig[i + 1] : nullptr, "null")) {
                definition += QStringLiteral(" NOT NULL");
                i += 2;
            } else if (w == u"null") {
                ++i;
            } else if (w == u"primary" && IsWord(i + 1 < sig.size() ? sig[i + 1] : nullptr, "key")) {
                definition += QStringLiteral(" PRIMARY KEY");
                i += 2;
            } else if (w == u"unique") {
                definition += QStringLiteral(" UNIQUE");
                ++i;
            } else {
                return Refuse(malformed);
            }
        }
        if (type.text)
            definition += QStringLiteral(" COLLATE ") + QLatin1String(kTextCollation);
        definition += CheckClause(column, type);
        columns << definition;
        // The triggers are named after the table and column as they are written in this statement.
        if (type.check == ColumnType::Date)
            triggers << DateColumnTriggers(table, column);
        if (IsPunct(i < sig.size() ? sig[i] : nullptr, ",")) {
            ++i;
            continue;
        }
        if (IsPunct(i < sig.size() ? sig[i] : nullptr, ")")) {
            ++i;
            break;
        }
        return Refuse(malformed);
    }
    // Any token after the closing parenthesis makes the statement malformed.
    if (i != sig.size())
        return Refuse(malformed);
    Translation t;
    t.kind = Kind::CreateTable;
    t.statements << QStringLiteral("CREATE TABLE %1 (%2)").arg(Quote(table), columns.join(QStringLiteral(", ")));
    t.statements << triggers;
    return t;
}

// An operand of "alter database password" may be quoted or bracketed text, or the word null. null
// means no password and leaves the string empty.
bool PasswordOperand(const Token* t, QString& password)
{
    if (!t)
        return false;
    if (t->type == Tok::SquareQuotedName || t->type == Tok::String || t->type == Tok::QuotedName) {
        password = t->value;
        return true;
    }
    if (IsWord(t, "null")) {
        password.clear();
        return true;
    }
    return false;
}

} // namespace

// For example, a"b becomes "a""b".
QString Quote(const QString& identifier)
{
    QString inner = identifier;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QStringList DateColumnTriggers(const QString& table, const QString& column)
{
    // A date typed as text ("2015-3-7") is accepted by the column's check and then rewritten
    // into the stored form, so that every stored date sorts and compares as a date.
    const QString t = Quote(table), c = Quote(column), f = QLatin1String(kDateFunction);
    QStringList statements;
    // One trigger is made for each event, named "date:table:column:event". DbTool relies on the
    // "date:" prefix to find these triggers when it renames a table. The WHEN clause fires only
    // when the value differs from its stored form, so a value that is already normalized starts no
    // rewrite.
    for (const char* event : {"insert", "update"}) {
        const QString name = Quote(QStringLiteral("date:%1:%2:%3").arg(table, column, QLatin1String(event)));
        const QString on = QLatin1String(event) == QLatin1String("insert") ? QStringLiteral("INSERT")
                                                                           : QStringLiteral("UPDATE OF ") + c;
        statements << QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 WHEN NEW.%4 IS NOT %5(NEW.%4) "
                                     "BEGIN UPDATE %3 SET %4 = %5(%4) WHERE _rowid_ = NEW._rowid_; END")
                          .arg(name, on, t, c, f);
    }
    return statements;
}

// Lexes the text, resolves file qualifiers and checks that there is only one statement. It then
// dispatches on the first word, compared in lower case: select, delete, insert, update, drop
// table, create table or alter database password.
Translation Translate(const QString& statement, const QString& thisFilePath)
{
    std::vector<Token> tokens;
    QString error;
    if (!Lex(statement, tokens, error))
        return Refuse(error);

    // "[path].[table]": a table of this file is just the table; another file is not reached.
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].type != Tok::SquareQuotedName)
            continue;
        const QString& name = tokens[k].value;
        // A workbook connection string in brackets is refused wherever it appears, whether or not
        // a dot follows it.
        if (IsWorkbookReference(name))
            return Refuse(QStringLiteral("工作簿不能在语句中引用，请通过导入导出功能读写工作簿"));
        const bool qualifies = k + 1 < tokens.size() && tokens[k + 1].type == Tok::Punct && tokens[k + 1].value == u".";
        if (!qualifies)
            continue;
        // Erases the bracketed path and its dot, then steps k back so the loop looks at the token
        // that moved into that place.
        if (SamePath(name, thisFilePath)) {
            tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(k),
                         tokens.begin() + static_cast<std::ptrdiff_t>(k) + 2);
            --k;
        } else if (LooksLikePath(name)) {
            return Refuse(QStringLiteral("语句只能使用当前打开的数据库文件中的表"));
        }
    }

    // sig holds pointers into tokens. The delete branch erases from tokens only after its last use
    // of sig.
    std::vector<const Token*> sig;
    for (const Token& t : tokens) {
        if (t.type != Tok::Space)
            sig.push_back(&t);
    }
    // One statement at a time; a closing ";" is allowed.
    for (size_t k = 0; k < sig.size(); ++k) {
        // Only the first ";" is examined, and it must be the last significant token. It is dropped
        // from sig but stays in tokens, so it stays in the joined text.
        if (IsPunct(sig[k], ";")) {
            if (k + 1 != sig.size())
                return Refuse(QStringLiteral("一次只能执行一条语句"));
            sig.pop_back();
            break;
        }
    }
    if (sig.empty())
        return Refuse(QStringLiteral("语句是空的"));
    auto at = [&](size_t k) -> const Token* { return k < sig.size() ? sig[k] : nullptr; };

    Translation t;
    // A statement that starts with anything other than a word has an empty first word, so it falls
    // through to the refusal at the end.
    const QString& first = sig[0]->type == Tok::Word ? sig[0]->value : QString();
    if (first == u"select") {
        t.kind = Kind::Query;
        const QString plain = Join(tokens);
        // Only "select * from T", with nothing after T or with a where or order clause, counts as
        // simple. Joins, column lists and "select * from T as x" get no identity column and no
        // base table.
        const bool simple = IsPunct(at(1), "*") && IsWord(at(2), "from") && at(3) && IsName(*at(3))
            && (!at(4) || IsWord(at(4), "where") || IsWord(at(4), "order"));
        if (simple) {
            t.baseTable = NameOf(*at(3));
            // Everything from "*" on stays as written; the identity column goes in front.
            QString rest;
            bool seenStar = false;
            for (const Token& token : tokens) {
                if (&token == sig[1])
                    seenStar = true;
                if (seenStar)
                    rest += token.raw;
            }
            // For select * from [Orders] where x=1 this gives SELECT _rowid_ AS "$rowid", * from
            // [Orders] where x=1.
            t.statements << QStringLiteral("SELECT _rowid_ AS %1, %2").arg(Quote(QLatin1String(kRowIdColumn)), rest);
        }
        // The statement as written is always added, so statements has one entry for other selects
        // and two for simple ones, with the identity form first.
        t.statements << plain;
        return t;
    }
    if (first == u"delete") {
        // "delete * from T" is "delete from T".
        if (IsPunct(at(1), "*") && IsWord(at(2), "from")) {
            for (auto it = tokens.begin(); it != tokens.end(); ++it) {
                if (&*it == sig[1]) {
                    tokens.erase(it);
                    break;
                }
            }
        }
        t.kind = Kind::Change;
        t.statements << Join(tokens);
        return t;
    }
    // These pass through unchanged, apart from the path qualifiers already removed.
    if (first == u"insert" || first == u"update" || (first == u"drop" && IsWord(at(1), "table"))) {
        t.kind = Kind::Change;
        t.statements << Join(tokens);
        return t;
    }
    if (first == u"create" && IsWord(at(1), "table"))
        return TranslateCreateTable(sig);
    if (first == u"alter" && IsWord(at(1), "database") && IsWord(at(2), "password")) {
        t.kind = Kind::AlterPassword;
        // Requires exactly five significant tokens: alter, database, password, the new password
        // and the old one.
        if (sig.size() != 5 || !PasswordOperand(at(3), t.newPassword) || !PasswordOperand(at(4), t.oldPassword))
            return Refuse(QStringLiteral("更改数据库密码的语句格式不对"));
        return t;
    }
    // The refusal quotes at most the first 20 characters of the first token.
    return Refuse(QStringLiteral("不支持的语句：%1").arg(sig[0]->raw.left(20)));
}

} // namespace StatementTranslator
