#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One row of a system's tree table: an item in tree order, with the tree index of its parent
// (-1 for a top-level item) and its image number.
struct TreeRow
{
    QString text;
    int parentIndex = -1;
    int image = 0;

    bool operator==(const TreeRow&) const = default;
};

// The two notes kept per chapter name in 配套说明.
struct ChapterNotes
{
    QString summary; // 内容简介
    QString reflection; // 教学反思
};

// books.mdb: the textbook systems (教材体系), one tree table per system named like it, the notes
// per chapter name (配套说明) and 树型框同步. Every operation opens its own connection and closes
// it before it returns. Values from people are bound; a system's name is used as a table name only
// when TextbookNames::IsSystemTableName accepts it, and then bracketed.
class BooksDatabase
{
public:
    explicit BooksDatabase(QString path);

    // Creates the file with its three tables when it does not exist. The file is built beside its
    // place and renamed into it, so a failure leaves no half-made file.
    [[nodiscard]] bool EnsureExists(QString* error = nullptr) const;

    // The system names in stored order.
    QStringList Systems() const;
    // Whether 教材体系 has a row of that name (Latin letters compared without case, as the
    // table names they become are).
    [[nodiscard]] bool HasSystem(const QString& name) const;
    // Adds the row of 教材体系 and a fresh tree table holding only the title row (name, -1, 0),
    // all or nothing.
    [[nodiscard]] bool CreateSystem(const QString& name, QString* error = nullptr) const;

    // The rows of the system's tree table in the order they were written; none for a name that is
    // no system table.
    std::vector<TreeRow> LoadTree(const QString& system) const;
    // Replaces every row of the system's tree table, all or nothing. Refuses a name that is no
    // system table, and a table that does not exist.
    [[nodiscard]] bool SaveTree(const QString& system, const std::vector<TreeRow>& rows,
                                QString* error = nullptr) const;

    // Empties 树型框同步.
    [[nodiscard]] bool ClearSyncTable() const;

    // The notes of the first row of that chapter name; nothing when there is none.
    std::optional<ChapterNotes> Notes(const QString& chapter) const;
    enum class Note
    {
        Summary,
        Reflection,
    };
    // Updates the one note in every row of that chapter name; with no row, inserts one holding
    // both typed notes and an empty 课程资源.
    [[nodiscard]] bool SaveNote(const QString& chapter, Note note, const ChapterNotes& typed,
                                QString* error = nullptr) const;

    const QString& Path() const { return m_path; }

private:
    QString m_path;
};
