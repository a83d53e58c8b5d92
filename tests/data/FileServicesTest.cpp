/*
 * Checks the file helpers used around database files: making directory chains, producing and
 * writing the blank database image, and listing a file's tables. Each test works inside the
 * fixture's temporary directory, with paths from PathOf and files from NewDatabase or Run. The
 * listing is checked for catalog order, for leaving out system tables, for refusing missing files
 * and files with an upper-case extension, and for the rule that a password-protected file lists
 * only when its password comes with the true flag.
 */
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>

namespace {

class FileServicesTest : public DataTest
{
};

TEST_F(FileServicesTest, CreateDirectoryPathMakesEveryMissingParent)
{
    struct Case
    {
        const char* path;
        bool ok;
    };
    // A plain file named file is made first so the last case finds a file where its parent
    // directory should be.
    QFile blocker(PathOf("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The cases run in order and the third repeats the first, so it meets a directory the first
    // case made.
    const Case cases[] = {
        {"a/b", true},
        {"c/d/", true}, // a trailing separator changes nothing
        {"a/b", true}, // an existing path is walked unchanged
        {"学期/2014-2015第一学期/database", true},
        {"file/sub", false}, // a file stands where a directory should be
    };
    for (const Case& c : cases) {
        const QString path = PathOf(QString::fromUtf8(c.path));
        // The return value and the result on disk agree in every case: success means the directory
        // now exists.
        EXPECT_EQ(FileServices::CreateDirectoryPath(path), c.ok) << c.path;
        EXPECT_EQ(FileServices::IsDirectory(path), c.ok) << c.path;
    }
    // An existing root counts as success.
    EXPECT_TRUE(FileServices::CreateDirectoryPath("/"));
    EXPECT_FALSE(FileServices::IsDirectory(PathOf("file")));
    // Neither a regular file nor an empty path counts as a directory.
    EXPECT_FALSE(FileServices::IsDirectory(""));
}

TEST_F(FileServicesTest, BlankDatabaseOpensEmptyAndIsOurs)
{
    // The image is compared byte for byte with the file NewDatabase writes, so CreateBlankDatabase
    // writes exactly this image.
    const QByteArray image = FileServices::BlankDatabase();
    ASSERT_GE(image.size(), 100);
    EXPECT_TRUE(image.startsWith("SQLite format 3"));
    EXPECT_EQ(image.mid(68, 4), "LUMO"); // the application id
    const QString path = NewDatabase("blank.mdb");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), image);
    // The list is seeded so the check shows ListTables clears it rather than appending to earlier
    // entries.
    QStringList tables {"left over"};
    EXPECT_TRUE(FileServices::ListTables(path, "", false, tables));
    EXPECT_TRUE(tables.isEmpty());
    // Replaces what was there.
    Run(path, {"create table T (a TEXT)"});
    // Creating over a file that has a table replaces it with the blank image, so no tables are
    // left.
    EXPECT_TRUE(FileServices::CreateBlankDatabase(path));
    EXPECT_TRUE(FileServices::ListTables(path, "", false, tables));
    EXPECT_TRUE(tables.isEmpty());
    // A missing parent directory makes the creation fail.
    EXPECT_FALSE(FileServices::CreateBlankDatabase(PathOf("no/such/dir/x.mdb")));
}

TEST_F(FileServicesTest, ListTablesInCatalogOrderWithoutSystemTables)
{
    const QString path = NewDatabase("permission.mdb");
    Run(path,
        {"create table 管理员 (权限 TEXT)", "create table MSysObjects (a TEXT)", "create table MSysACEs (a TEXT)",
         "create table 教师 (权限 TEXT)", "create table msysLower (a TEXT)", "create table 班干部 (权限 TEXT)"});
    QStringList tables;
    EXPECT_TRUE(FileServices::ListTables(path, "", false, tables));
    // Only the two names starting with MSys in that exact case are dropped; msysLower stays, and
    // the rest keep creation order.
    EXPECT_EQ(tables, (QStringList {"管理员", "教师", "msysLower", "班干部"}));

    QFile::copy(path, PathOf("upper.MDB"));
    QString error;
    // The same bytes under an .MDB extension are refused with a message, and the list is emptied
    // on failure too.
    EXPECT_FALSE(FileServices::ListTables(PathOf("upper.MDB"), "", false, tables, &error));
    EXPECT_TRUE(tables.isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(FileServices::ListTables(PathOf("missing.mdb"), "", false, tables));

    // A keyed file lists only when the password goes with the flag.
    Run(path, {"alter database password [wqx] []"});
    // With the password given but the flag false the open fails; with the flag true all four user
    // tables come back.
    EXPECT_FALSE(FileServices::ListTables(path, "wqx", false, tables));
    EXPECT_TRUE(FileServices::ListTables(path, "wqx", true, tables));
    EXPECT_EQ(tables.size(), 4);
}

} // namespace
