/*
 * Checks the connection texts that ConnectionString builds and the way it reads them back.
 * ForDatabase, ForSpreadsheet and ForCatalog pick their text by the file's extension, matched with
 * case, and answer an empty string for any extension they do not know. A round-trip test feeds
 * built strings through Parse and checks every field it fills. A last test shows that malformed
 * text is refused with a non-empty error.
 */
#include "ConnectionString.h"

#include <gtest/gtest.h>

namespace {

// One row of the table-driven test: the arguments given to ForDatabase and the exact text expected
// back, which is empty when no string should be built.
struct DatabaseCase
{
    const char* path;
    const char* password;
    // Chooses between the password clause and the no-password clause for .accdb files only; the
    // .mdb rows expect the password clause either way.
    bool withPassword;
    const char* expected;
};

TEST(ConnectionString, DatabaseStringsByExtension)
{
    // The empty rows cover an upper-case extension, no extension at all, a dot that is only in a
    // directory name, and an extension that merely starts with mdb.
    const DatabaseCase cases[] = {
        {"/r/database/term.mdb", "", false,
         "Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=/r/database/term.mdb;"
         "Jet OLEDB:DataBase Password=;Mode=Share Deny Read|Share Deny Write"},
        // The password clause of an .mdb is always there; the flag counts for .accdb only.
        {"/r/customer/user.mdb", "wqx", false,
         "Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=/r/customer/user.mdb;"
         "Jet OLEDB:DataBase Password=wqx;Mode=Share Deny Read|Share Deny Write"},
        {"/r/a.accdb", "k", true,
         "Provider=Microsoft.Ace.OleDb.12.0;Data Source=/r/a.accdb;Jet OleDb:DataBase Password=k;"},
        {"/r/a.accdb", "k", false,
         "Provider=Microsoft.Ace.OleDb.12.0;Data Source=/r/a.accdb;Persist Security Info=False;"},
        {"/r/a.MDB", "", false, ""},
        {"/r/nodot", "", false, ""},
        {"/r.d/file", "", false, ""},
        {"/r/a.mdbx", "", false, ""},
        // A path that would end the clause early is quoted, so it still names the one file.
        {"/r/a;b.mdb", "", false,
         "Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=\"/r/a;b.mdb\";"
         "Jet OLEDB:DataBase Password=;Mode=Share Deny Read|Share Deny Write"},
    };
    // The path is streamed after a mismatch so a failing row can be told apart from the others.
    for (const DatabaseCase& c : cases) {
        EXPECT_EQ(
            ConnectionString::ForDatabase(QString::fromUtf8(c.path), QString::fromUtf8(c.password), c.withPassword),
            QString::fromUtf8(c.expected))
            << c.path;
    }
}

TEST(ConnectionString, SpreadsheetAndCatalogStrings)
{
    // Spreadsheet strings separate their clauses with "; ", unlike database strings. The .xls and
    // .xlsx extensions select different providers and extended properties, and an upper-case
    // extension builds nothing.
    EXPECT_EQ(ConnectionString::ForSpreadsheet("/r/a.xls"),
              "Provider=Microsoft.Jet.OLEDB.4.0; Data Source=/r/a.xls; Extended Properties=Excel 8.0;");
    EXPECT_EQ(ConnectionString::ForSpreadsheet("/r/a.xlsx"),
              "Provider=Microsoft.ACE.OLEDB.12.0; Data Source=/r/a.xlsx; Extended Properties=Excel 12.0;");
    EXPECT_EQ(ConnectionString::ForSpreadsheet("/r/a.XLS"), "");
    // Unlike ForDatabase, ForCatalog honours the withPassword flag for .mdb, so "w" appears only
    // when the flag is true.
    EXPECT_EQ(ConnectionString::ForCatalog("/r/a.mdb", "w", true),
              "Provider=Microsoft.Jet.OleDb.4.0;Data Source=/r/a.mdb;Jet OleDb:DataBase Password=w;");
    EXPECT_EQ(ConnectionString::ForCatalog("/r/a.mdb", "w", false),
              "Provider=Microsoft.Jet.OleDb.4.0;Data Source=/r/a.mdb;Persist Security Info=False;");
    EXPECT_EQ(ConnectionString::ForCatalog("/r/a.Mdb", "", false), "");
}

TEST(ConnectionString, ReadsBackWhatWasBuilt)
{
    // The paths stress quoting: non-ASCII characters, a semicolon, embedded double quotes and a
    // leading space. The password also carries a semicolon and a quote.
    const QString paths[] = {"/r/学期/default.mdb", "/r/a;b.mdb", "/r/\"q\".mdb", " /r/lead.mdb"};
    for (const QString& path : paths) {
        ConnectionString::Parsed parsed;
        QString error;
        // ASSERT stops at the first path that fails to parse, because the checks after it would
        // otherwise read an unfilled Parsed.
        ASSERT_TRUE(ConnectionString::Parse(ConnectionString::ForDatabase(path, "p;w\"", false), parsed, error))
            << path.toStdString() << error.toStdString();
        EXPECT_EQ(parsed.dataSource, path);
        EXPECT_EQ(parsed.password, "p;w\"");
        // hasPassword is true although withPassword was false, because an .mdb string always
        // carries the password clause.
        EXPECT_TRUE(parsed.hasPassword);
        // The mode text built for an .mdb reads back as 12, the same value
        // DbCompatConnection::Mode reports after opening an .mdb.
        EXPECT_EQ(ConnectionString::ModeFromText(parsed.mode), 12);
        EXPECT_EQ(ConnectionString::ProviderOf(parsed.provider), ConnectionString::Provider::Jet4);
    }
}

TEST(ConnectionString, RefusesMalformedText)
{
    // The cases are empty text, a clause without Data Source, a key with no '=', an unclosed
    // quote, text after a closing quote, and separators alone.
    const char* texts[] = {"", "Provider=x", "Data Source", "Data Source=\"/a.mdb", "Data Source='a' b;", ";;;"};
    for (const char* text : texts) {
        ConnectionString::Parsed parsed;
        QString error;
        EXPECT_FALSE(ConnectionString::Parse(QString::fromUtf8(text), parsed, error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}

} // namespace
