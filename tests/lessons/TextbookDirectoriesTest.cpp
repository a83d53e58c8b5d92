/*
 * Checks that TextbookDirectories::RemoveInside and MoveInside act only on paths strictly below a
 * given root. Before each test, init lays out a root "textbook" under a fresh temporary base,
 * beside a neighbour "textbook2" whose name starts with the root's and an "outside" directory,
 * each holding one file. The removal cases are data rows whose "@" is replaced by the base before
 * use. Each row names a path that must still exist afterwards. Further tests cover symbolic links,
 * which are removed without being followed, and moves whose source or destination lies outside the
 * root.
 */
#include "TextbookDirectoriesTest.h"

#include "TextbookDirectories.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Missing parent directories are made first, so callers can name deep paths. A failing QVERIFY
// here only returns from this helper, but Qt Test still records the failure.
void WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

void TextbookDirectoriesTest::init()
{
    // A new temporary directory per test means each data row starts from all three files; no row
    // sees an earlier row's deletions.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_base = m_dir->path();
    // "textbook2" begins with the root's name, so its row catches a plain string-prefix check.
    m_root = m_base + QStringLiteral("/textbook");
    WriteFile(m_root + QStringLiteral("/数学/第一章/a.txt"), "a");
    WriteFile(m_base + QStringLiteral("/textbook2/数学/b.txt"), "b");
    WriteFile(m_base + QStringLiteral("/outside/c.txt"), "c");
}

void TextbookDirectoriesTest::removesOnlyBelowTheRoot_data()
{
    QTest::addColumn<QString>("path"); // "@" stands for the base directory
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("mustRemain");

    QTest::newRow("a chapter") << "@/textbook/数学/第一章" << true << "@/textbook/数学";
    QTest::newRow("a system") << "@/textbook/数学" << true << "@/textbook";
    QTest::newRow("empty") << "" << false << "@/textbook/数学/第一章/a.txt";
    // This row, the trailing-slash row and the "back to the root" row all name the root itself,
    // which must never be removed.
    QTest::newRow("the root") << "@/textbook" << false << "@/textbook/数学/第一章/a.txt";
    QTest::newRow("the root with a slash") << "@/textbook/" << false << "@/textbook/数学/第一章/a.txt";
    QTest::newRow("back to the root") << "@/textbook/数学/.." << false << "@/textbook/数学/第一章/a.txt";
    QTest::newRow("out by dot-dot") << "@/textbook/数学/../../outside" << false << "@/outside/c.txt";
    QTest::newRow("a neighbour sharing the prefix") << "@/textbook2/数学" << false << "@/textbook2/数学/b.txt";
    QTest::newRow("relative") << "textbook/数学" << false << "@/textbook/数学/第一章/a.txt";
}

void TextbookDirectoriesTest::removesOnlyBelowTheRoot()
{
    QFETCH(QString, path);
    QFETCH(bool, removed);
    QFETCH(QString, mustRemain);
    // Every '@' becomes the base, e.g. "@/textbook/数学" becomes "<temp>/textbook/数学". The
    // "relative" row has no '@' and stays relative.
    path.replace(u'@', m_base);
    mustRemain.replace(u'@', m_base);

    QCOMPARE(TextbookDirectories::RemoveInside(m_root, path), removed);
    // For removed rows, mustRemain is the parent, showing the removal stopped there. For refused
    // rows, it is a file that would be gone had anything been removed.
    QVERIFY(QFileInfo::exists(mustRemain));
    if (removed)
        QVERIFY(!QFileInfo::exists(path));
}

void TextbookDirectoriesTest::linkIsRemovedNotFollowed()
{
    const QString link = m_root + QStringLiteral("/数学/资料");
    // "资料" inside the root is a link to the outside directory. Removing it must delete the link
    // alone and leave outside/c.txt in place.
    QVERIFY(QFile::link(m_base + QStringLiteral("/outside"), link));
    QVERIFY(TextbookDirectories::RemoveInside(m_root, link));
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo::exists(m_base + QStringLiteral("/outside/c.txt")));

    // A path that goes through a link out of the root is outside it.
    QVERIFY(QFile::link(m_base + QStringLiteral("/outside"), link));
    // The path link + "/c.txt" resolves to outside/c.txt, so it is refused even though its text
    // starts with the root.
    QVERIFY(!TextbookDirectories::RemoveInside(m_root, link + QStringLiteral("/c.txt")));
    QVERIFY(QFileInfo::exists(m_base + QStringLiteral("/outside/c.txt")));
}

void TextbookDirectoriesTest::moveStaysInside()
{
    const QString chapter = m_root + QStringLiteral("/数学/第一章");
    // A destination outside the root is refused, and so is a source outside it; neither attempt
    // moves any file.
    QVERIFY(!TextbookDirectories::MoveInside(m_root, chapter, m_base + QStringLiteral("/outside/第一章")));
    QVERIFY(
        !TextbookDirectories::MoveInside(m_root, m_base + QStringLiteral("/outside"), m_root + QStringLiteral("/x")));
    QVERIFY(QFileInfo::exists(chapter + QStringLiteral("/a.txt")));
    QVERIFY(QFileInfo::exists(m_base + QStringLiteral("/outside/c.txt")));

    // A rename inside the root succeeds and carries the chapter's file with it.
    QVERIFY(TextbookDirectories::MoveInside(m_root, chapter, m_root + QStringLiteral("/数学/第二章")));
    QVERIFY(QFileInfo::exists(m_root + QStringLiteral("/数学/第二章/a.txt")));
}
