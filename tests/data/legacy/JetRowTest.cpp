// Taking rows apart in both layouts, on rows built here as Jet writes them: Jet 3's one-byte
// offsets with their jump table, Jet 4's two-byte ones; rows written before columns were added
// or deleted; rows that do not hold together.

#include "JetRow.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

#include <string>

namespace {

using Kind = JetRow::Column::Kind;
using Layout = JetRow::Layout;

// A row as Jet writes it: the column count, the fixed part, the variable-length values, the end
// of the data and their offsets (Jet 3: a byte each, with one jump entry per 256 bytes of the
// row), the count of variable-length values and the null mask with the given columns set.
struct RowBuilder
{
    Layout layout = Layout::Jet4;
    int columnCount = 0;
    QByteArray fixed;
    QList<QByteArray> variable; // in the order of the offset table
    QList<int> set; // columns whose bit in the null mask is set

    QByteArray Bytes() const
    {
        const int unit = layout == Layout::Jet3 ? 1 : 2;
        QByteArray row = Unit(columnCount, unit) + fixed;
        QList<int> offsets {static_cast<int>(row.size())};
        for (const QByteArray& value : variable) {
            row += value;
            offsets << static_cast<int>(row.size());
        }
        QByteArray mask((columnCount + 7) / 8, '\0');
        for (const int column : set)
            mask[column / 8] = static_cast<char>(mask[column / 8] | 1 << column % 8);
        const auto count = static_cast<int>(variable.size());
        if (layout == Layout::Jet4) {
            for (qsizetype i = count; i >= 0; --i)
                row += Unit(offsets[i], 2);
            return row + Unit(count, 2) + mask;
        }
        // The jump table's size follows from the whole row's length, itself included.
        const auto rest = static_cast<int>(row.size()) + count + 1 + 1 + static_cast<int>(mask.size());
        int jumps = 0;
        while ((rest + jumps - 1) / 256 > jumps)
            ++jumps;
        for (qsizetype i = count; i >= 0; --i)
            row += static_cast<char>(offsets[i] & 0xff);
        for (int k = jumps - 1; k >= 0; --k) {
            int first = 0;
            while (first <= count && offsets[first] < 256 * (k + 1))
                ++first;
            row += static_cast<char>(first <= count ? first : 0xff);
        }
        return row + static_cast<char>(count) + mask;
    }

    static QByteArray Unit(int value, int unit)
    {
        QByteArray bytes(1, static_cast<char>(value & 0xff));
        if (unit == 2)
            bytes += static_cast<char>(value >> 8 & 0xff);
        return bytes;
    }
};

// Where each value was found, "-" for an absent one, "start+size" for the others.
std::string Split(const QByteArray& row, Layout layout, const std::vector<JetRow::Column>& columns,
                  bool hasVariableColumns = true)
{
    std::vector<JetRow::Value> values;
    if (!JetRow::Split(reinterpret_cast<const unsigned char*>(row.constData()), static_cast<int>(row.size()), layout,
                       hasVariableColumns, columns, values))
        return "does not hold together";
    std::string found;
    for (const JetRow::Value& value : values) {
        if (!found.empty())
            found += ' ';
        found += value.present ? std::to_string(value.start) + '+' + std::to_string(value.size) : "-";
    }
    return found;
}

JetRow::Column Bit(int number)
{
    return {Kind::Bit, number, 0, 0, 0};
}

JetRow::Column Fixed(int number, int offset, int width)
{
    return {Kind::Fixed, number, offset, width, 0};
}

JetRow::Column Variable(int number, int index)
{
    return {Kind::Variable, number, 0, 0, index};
}

class JetRowTest : public ::testing::TestWithParam<Layout>
{
protected:
    Layout layout() const { return GetParam(); }
    int unit() const { return GetParam() == Layout::Jet3 ? 1 : 2; }
    std::string At(int start, int size) const { return std::to_string(unit() + start) + '+' + std::to_string(size); }
};

TEST_P(JetRowTest, everyValueLiesWhereTheRowSays)
{
    // A yes/no column, two fixed ones and two texts: "abc", an empty text, and a null one.
    const std::vector<JetRow::Column> columns
        = {Bit(0), Fixed(1, 0, 4), Variable(2, 0), Variable(3, 1), Fixed(4, 4, 2), Variable(5, 2)};
    RowBuilder row {layout(), 6, QByteArray(6, 'f'), {"abc", "", ""}, {0, 1, 2, 3, 4}};

    EXPECT_EQ(Split(row.Bytes(), layout(), columns),
              "0+0 " + At(0, 4) + ' ' + At(6, 3) + ' ' + At(9, 0) + ' ' + At(4, 2) + " -");

    // No: its bit is clear, as a null value's.
    row.set = {1, 2, 3, 4};
    EXPECT_EQ(Split(row.Bytes(), layout(), columns),
              "- " + At(0, 4) + ' ' + At(6, 3) + ' ' + At(9, 0) + ' ' + At(4, 2) + " -");
}

TEST_P(JetRowTest, aColumnAddedAfterTheRowWasWrittenIsNull)
{
    // The row was written when the table had three columns; a fixed one, a text and a yes/no
    // column came later.
    const std::vector<JetRow::Column> columns
        = {Fixed(0, 0, 4), Variable(1, 0), Fixed(2, 4, 8), Fixed(3, 12, 4), Variable(4, 1), Bit(5)};
    const RowBuilder row {layout(), 3, QByteArray(12, 'f'), {"text"}, {0, 1, 2}};

    EXPECT_EQ(Split(row.Bytes(), layout(), columns), At(0, 4) + ' ' + At(12, 4) + ' ' + At(4, 8) + " - - -");
}

TEST_P(JetRowTest, aDeletedColumnLeavesAGapTheOthersSkip)
{
    // Columns 1 (fixed) and 3 (the second text) were deleted; rows keep their bytes.
    const std::vector<JetRow::Column> columns = {Fixed(0, 0, 4), Variable(2, 0), Variable(4, 2), Fixed(5, 8, 2)};
    const RowBuilder row {layout(), 6, QByteArray(10, 'f'), {"one", "deleted", "three"}, {0, 1, 2, 3, 4, 5}};

    EXPECT_EQ(Split(row.Bytes(), layout(), columns), At(0, 4) + ' ' + At(10, 3) + ' ' + At(20, 5) + ' ' + At(8, 2));
}

TEST_P(JetRowTest, aTableWithoutTextsHasNoOffsetTable)
{
    const std::vector<JetRow::Column> columns = {Fixed(0, 0, 4), Bit(1), Fixed(2, 4, 8)};
    const RowBuilder row {layout(), 3, QByteArray(12, 'f'), {}, {0, 1, 2}};
    QByteArray bytes = row.Bytes();
    // Without texts a row is the count, the fixed part and the null mask.
    bytes.remove(static_cast<qsizetype>(unit() + 12), (unit() == 1 ? 1 : 2) * 2);

    EXPECT_EQ(Split(bytes, layout(), columns, false), At(0, 4) + " 0+0 " + At(4, 8));
}

TEST_P(JetRowTest, aRowThatDoesNotHoldTogetherIsRefused)
{
    const std::vector<JetRow::Column> columns = {Fixed(0, 0, 4), Variable(1, 0), Variable(2, 1)};
    const RowBuilder good {layout(), 3, QByteArray(4, 'f'), {"ab", "cd"}, {0, 1, 2}};
    const QByteArray bytes = good.Bytes();
    const qsizetype countAt = bytes.size() - 1 - unit();
    const qsizetype endAt = countAt - 3 * unit(); // the end of the data, after the two texts' offsets
    ASSERT_NE(Split(bytes, layout(), columns), "does not hold together");

    const auto changed = [&](qsizetype at, char value) {
        QByteArray copy = bytes;
        copy[at] = value;
        return copy;
    };
    RowBuilder fixedTooWide = good;
    fixedTooWide.fixed = "ff";
    RowBuilder fewerTexts = good;
    fewerTexts.variable = {"ab"};
    const struct
    {
        const char* what;
        QByteArray row;
    } cases[] = {
        {"empty", {}},
        {"a count of columns the row has no room for", changed(0, 100)},
        {"the data ending inside the offsets", changed(endAt, static_cast<char>(endAt + 1))},
        {"offsets out of order", changed(countAt - unit(), 9)},
        {"more texts than the offsets have room for", changed(countAt, 90)},
        {"a fixed value reaching into the texts", fixedTooWide.Bytes()},
        {"a text the mask sets but the offsets do not hold", fewerTexts.Bytes()},
    };
    for (const auto& [what, row] : cases)
        EXPECT_EQ(Split(row, layout(), columns), "does not hold together") << what;
}

std::string LayoutName(const ::testing::TestParamInfo<Layout>& layout)
{
    return layout.param == Layout::Jet3 ? "Jet3" : "Jet4";
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, JetRowTest, ::testing::Values(Layout::Jet3, Layout::Jet4), LayoutName);

// Jet 3 rows longer than 256 bytes: the offsets past each 256 come from the jump table.
TEST(Jet3LongRowTest, offsetsPastEach256BytesComeFromTheJumpTable)
{
    const std::vector<JetRow::Column> columns = {Fixed(0, 0, 4), Variable(1, 0), Variable(2, 1), Variable(3, 2)};
    const RowBuilder row {
        Layout::Jet3, 4, QByteArray(4, 'f'), {QByteArray(300, 'a'), "", QByteArray(400, 'c')}, {0, 1, 2, 3}};
    const QByteArray bytes = row.Bytes();
    ASSERT_GT(bytes.size(), 512);

    EXPECT_EQ(Split(bytes, Layout::Jet3, columns), "1+4 5+300 305+0 305+400");

    // An entry that names no offset does not belong to the row.
    QByteArray wrong = bytes;
    wrong[bytes.size() - 1 - 1 - 1] = 7; // the entry for 256, next to the count
    EXPECT_EQ(Split(wrong, Layout::Jet3, columns), "does not hold together");
}

TEST(Jet3LongRowTest, aRowEndingItsDataBeforeTheLast256BytesHasAFillerEntry)
{
    // 255 bytes of data, then offsets, count and mask take the row past 256 bytes: its one jump
    // entry names no offset and fills the space.
    const std::vector<JetRow::Column> columns = {Fixed(0, 0, 245), Variable(1, 0), Variable(2, 1)};
    const RowBuilder row {Layout::Jet3, 3, QByteArray(245, 'f'), {"abcde", "fghi"}, {0, 1, 2}};
    const QByteArray bytes = row.Bytes();
    ASSERT_EQ(bytes.size(), 261);
    ASSERT_EQ(bytes[bytes.size() - 3], '\xff');

    EXPECT_EQ(Split(bytes, Layout::Jet3, columns), "1+245 246+5 251+4");
}

} // namespace
