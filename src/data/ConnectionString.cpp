/*
 * Builds provider connection strings for database files, workbooks and the table catalog, with the
 * provider chosen by the path's extension, and reads such strings back into their parts. Every
 * path and password passes through ClauseValue, whose quoting Parse undoes, so a value written
 * here reads back unchanged. ProviderOf and ModeFromText turn the parsed Provider and Mode texts
 * into the enum and bit flags.
 */
#include "ConnectionString.h"

#include <QStringList>

namespace ConnectionString {

namespace {

// A value that would end the clause early (";"), or whose surrounding blanks or quotes would be
// lost when read back, is quoted as connection strings allow: in double quotes, inner ones
// doubled. Every other value is written as it stands.
QString ClauseValue(const QString& value)
{
    // Four things force quoting: a ";", a leading double or single quote, and leading or trailing
    // blanks. Example: the password a"b;c is written as "a""b;c", which Parse reads back as a"b;c;
    // an empty value stays empty.
    const bool plain
        = !value.contains(u';') && !value.startsWith(u'"') && !value.startsWith(u'\'') && value.trimmed() == value;
    if (plain)
        return value;
    QString quoted = value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

QString PathExtension(const QString& path)
{
    // The last dot counts, so "book.v2.mdb" gives "mdb", and "book" gives an empty text that no
    // builder below accepts.
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? QString() : path.mid(dot + 1);
}

QString ForDatabase(const QString& path, const QString& password, bool withPassword)
{
    const QString extension = PathExtension(path);
    // The .mdb form carries the password clause even when the password is empty and ignores
    // withPassword; its Mode clause reads back through ModeFromText as 4 | 8 = 12.
    if (extension == u"mdb") {
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=") + ClauseValue(path)
            + QStringLiteral(";Jet OLEDB:DataBase Password=") + ClauseValue(password)
            + QStringLiteral(";Mode=Share Deny Read|Share Deny Write");
    }
    if (extension == u"accdb") {
        QString text = QStringLiteral("Provider=Microsoft.Ace.OleDb.12.0;Data Source=") + ClauseValue(path) + u';';
        // Without withPassword the password clause is left out entirely, not written empty.
        if (withPassword)
            text += QStringLiteral("Jet OleDb:DataBase Password=") + ClauseValue(password) + u';';
        else
            text += QStringLiteral("Persist Security Info=False;");
        return text;
    }
    return {};
}

QString ForSpreadsheet(const QString& path)
{
    const QString extension = PathExtension(path);
    if (extension == u"xls") {
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=") + ClauseValue(path)
            + QStringLiteral("; Extended Properties=Excel 8.0;");
    }
    if (extension == u"xlsx") {
        return QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0; Data Source=") + ClauseValue(path)
            + QStringLiteral("; Extended Properties=Excel 12.0;");
    }
    return {};
}

QString ForCatalog(const QString& path, const QString& password, bool withPassword)
{
    const QString extension = PathExtension(path);
    QString provider;
    if (extension == u"mdb")
        provider = QStringLiteral("Microsoft.Jet.OleDb.4.0");
    else if (extension == u"accdb")
        provider = QStringLiteral("Microsoft.Ace.OleDb.12.0");
    else
        return {};
    const QString passwordClause = withPassword
        ? QStringLiteral("Jet OleDb:DataBase Password=") + ClauseValue(password) + u';'
        : QStringLiteral("Persist Security Info=False;");
    return QStringLiteral("Provider=") + provider + QStringLiteral(";Data Source=") + ClauseValue(path) + u';'
        + passwordClause;
}

bool Parse(const QString& text, Parsed& out, QString& error)
{
    // out is reset first, so no field survives from an earlier call.
    out = Parsed();
    const qsizetype length = text.size();
    qsizetype i = 0;
    while (i < length) {
        // Key: up to "="; blanks around it do not count.
        const qsizetype equals = text.indexOf(u'=', i);
        const qsizetype semicolon = text.indexOf(u';', i);
        // A clause with no "=" before its ";" or the end is refused unless it is only blanks, so
        // "a=1;;b=2" and a trailing ";" pass but "a=1;junk" does not.
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            const QString rest = text.mid(i, semicolon < 0 ? -1 : semicolon - i).trimmed();
            if (!rest.isEmpty()) {
                error = QStringLiteral("连接字符串中的“%1”缺少“=”").arg(rest);
                return false;
            }
            if (semicolon < 0)
                break;
            i = semicolon + 1;
            continue;
        }
        const QString key = text.mid(i, equals - i).trimmed().toLower();
        i = equals + 1;
        while (i < length && text[i].isSpace())
            ++i;
        QString value;
        // A quoted value ends at the matching quote; a doubled quote stands for one, and a ";"
        // inside is kept. Example: 'it''s' gives it's.
        if (i < length && (text[i] == u'"' || text[i] == u'\'')) {
            const QChar quote = text[i++];
            bool closed = false;
            while (i < length) {
                if (text[i] == quote) {
                    if (i + 1 < length && text[i + 1] == quote) {
                        value += quote;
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
                error = QStringLiteral("连接字符串中的引号没有闭合");
                return false;
            }
            while (i < length && text[i].isSpace())
                ++i;
            // After the closing quote only blanks may come before the ";" or the end; the ++i
            // below steps over that ";", or past the end, which ends the loop.
            if (i < length && text[i] != u';') {
                error = QStringLiteral("连接字符串中引号后面多了文字");
                return false;
            }
            ++i;
        } else {
            // An unquoted value runs to the next ";" and loses its surrounding blanks, so a value
            // of only blanks becomes empty.
            const qsizetype end = text.indexOf(u';', i);
            value = text.mid(i, end < 0 ? -1 : end - i).trimmed();
            i = end < 0 ? length : end + 1;
        }
        // Keys were lower-cased above, so "DATA SOURCE" and "Data Source" both land here; a
        // repeated key keeps its last value.
        if (key == u"provider") {
            out.provider = value;
        } else if (key == u"data source") {
            out.dataSource = value;
        } else if (key == u"jet oledb:database password") {
            out.password = value;
            out.hasPassword = true;
        } else if (key == u"mode") {
            out.mode = value;
        } else if (key == u"extended properties") {
            out.extendedProperties = value;
        }
        // User ID, Persist Security Info and other clauses carry nothing the engine needs.
    }
    // An empty text, or one of ignored clauses only, fails here.
    if (out.dataSource.isEmpty()) {
        error = QStringLiteral("连接字符串没有指定数据源（Data Source）");
        return false;
    }
    return true;
}

Provider ProviderOf(const QString& provider)
{
    // Compared without case, so the "Microsoft.Ace.OleDb.12.0" written by ForDatabase is
    // recognised as Ace12.
    if (provider.compare(u"Microsoft.Jet.OLEDB.4.0", Qt::CaseInsensitive) == 0)
        return Provider::Jet4;
    if (provider.compare(u"Microsoft.ACE.OLEDB.12.0", Qt::CaseInsensitive) == 0)
        return Provider::Ace12;
    return Provider::Unknown;
}

int ModeFromText(const QString& mode)
{
    int result = 0;
    // Words are joined by "|", blanks inside each are collapsed and case is ignored; unknown words
    // add nothing. Example: "Share Deny Read|Share Deny Write" gives 4 | 8 = 12, the same as
    // "share exclusive".
    const QStringList parts = mode.split(u'|');
    for (const QString& part : parts) {
        const QString word = part.simplified().toLower();
        if (word == u"read")
            result |= 1;
        else if (word == u"write")
            result |= 2;
        else if (word == u"readwrite")
            result |= 3;
        else if (word == u"share deny read")
            result |= 4;
        else if (word == u"share deny write")
            result |= 8;
        else if (word == u"share exclusive")
            result |= 12;
        else if (word == u"share deny none")
            result |= 16;
    }
    return result;
}

} // namespace ConnectionString
