/*
 * Checks FileFilters: turning the program's filter text into the form QFileDialog takes, picking
 * the extension a save dialog should add, and adding it to a chosen path. Each table row runs as
 * its own parameterized test.
 */
#include "FileFilters.h"

#include <gtest/gtest.h>

namespace {

// One row: the filter as the program writes it, the Qt form expected back, and the default suffix,
// which is empty when no single plain extension can be taken.
struct FilterCase
{
    const char* filter;
    const char* qtFilter;
    const char* suffix;
};

class FileFiltersTest : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(FileFiltersTest, GivesQtThePatternAndTheSaveDialogItsSuffix)
{
    const FilterCase& c = GetParam();
    const QString filter = QString::fromUtf8(c.filter);
    EXPECT_EQ(FileFilters::ToQtFilter(filter).toStdString(), c.qtFilter);
    EXPECT_EQ(FileFilters::DefaultSuffix(filter).toStdString(), c.suffix);
    // The dialog hands back its own form of the selected filter; the suffix must not change.
    EXPECT_EQ(FileFilters::DefaultSuffix(FileFilters::ToQtFilter(filter)).toStdString(), c.suffix);
}

// The rows show the rules. Full-width bracket text stays as the label, and its patterns are
// appended in plain brackets with ';' turned into spaces. A filter already in Qt form, or one with
// no brackets, passes unchanged. The suffix comes from the first pattern and is empty for *.*, *
// or a pattern with a wildcard.
INSTANTIATE_TEST_SUITE_P(
    Filters, FileFiltersTest,
    ::testing::Values(FilterCase {"Excel文件（*.xls）", "Excel文件（*.xls） (*.xls)", "xls"},
                      FilterCase {"Excel 2007文件（*.xlsx）", "Excel 2007文件（*.xlsx） (*.xlsx)", "xlsx"},
                      FilterCase {"Excel文件（*.xls;*.xlsx）", "Excel文件（*.xls;*.xlsx） (*.xls *.xlsx)", "xls"},
                      FilterCase {"Access数据库 (*.mdb)", "Access数据库 (*.mdb)", "mdb"},
                      FilterCase {"所有文件（*.*）", "所有文件（*.*） (*.*)", ""},
                      FilterCase {"所有文件（*）", "所有文件（*） (*)", ""}, FilterCase {"文本文件", "文本文件", ""},
                      FilterCase {"备份（*.bak?）", "备份（*.bak?） (*.bak?)", ""}));

struct SuffixCase
{
    const char* path;
    const char* filter;
    const char* expected;
};

class WithDefaultSuffixTest : public ::testing::TestWithParam<SuffixCase>
{
};

TEST_P(WithDefaultSuffixTest, AddsTheExtensionOnlyToABareName)
{
    const SuffixCase& c = GetParam();
    EXPECT_EQ(FileFilters::WithDefaultSuffix(QString::fromUtf8(c.path), QString::fromUtf8(c.filter)).toStdString(),
              c.expected);
}

// Only the file name's own dot counts. A trailing dot is filled in rather than doubled, an
// existing extension is kept, and a dot in a folder name is ignored. Nothing is added when the
// filter gives no suffix or the path is empty.
INSTANTIATE_TEST_SUITE_P(Paths, WithDefaultSuffixTest,
                         ::testing::Values(SuffixCase {"/home/t/成绩", "Excel文件（*.xls）", "/home/t/成绩.xls"},
                                           SuffixCase {"/home/t/成绩.xlsx", "Excel文件（*.xls）", "/home/t/成绩.xlsx"},
                                           SuffixCase {"/home/t/成绩.", "Excel文件（*.xls）", "/home/t/成绩.xls"},
                                           SuffixCase {"/home/t.v2/成绩", "Excel文件（*.xls） (*.xls)",
                                                       "/home/t.v2/成绩.xls"},
                                           SuffixCase {"/home/t/成绩", "所有文件（*.*）", "/home/t/成绩"},
                                           SuffixCase {"", "Excel文件（*.xls）", ""}));

} // namespace
