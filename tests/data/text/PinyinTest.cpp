#include "PinyinPattern.h"
#include "PinyinReadings.h"
#include "TestSupport.h"

namespace {

struct MatchCase
{
    const char* name;
    const char* typed;
    bool matches;
};

class PinyinMatch : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(PinyinMatch, AsTypedAgainstTheName)
{
    const MatchCase& c = GetParam();
    const QString name = QString::fromUtf8(c.name);
    const PinyinPattern pattern(QString::fromUtf8(c.typed));
    EXPECT_EQ(pattern.Matches(name), c.matches) << c.name << " / " << c.typed;
    // The engine hands names over as UTF-8; both paths must agree.
    EXPECT_EQ(pattern.MatchesUtf8(c.name), c.matches) << c.name << " / " << c.typed << " (UTF-8)";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PinyinMatch,
    ::testing::Values(
        // Initials, full pinyin, a prefix of the syllables, and mixtures of them.
        MatchCase {"张梓轩", "zzx", true}, MatchCase {"张梓轩", "zhangzixuan", true},
        MatchCase {"张梓轩", "zhang", true}, MatchCase {"张梓轩", "zhan", true}, MatchCase {"张梓轩", "zhangzx", true},
        MatchCase {"张梓轩", "zhzx", true}, MatchCase {"张梓轩", "zzxuan", true}, MatchCase {"张梓轩", "zixuan", true},
        MatchCase {"张梓轩", "zx", true}, MatchCase {"张梓轩", "ZhangZiXuan", true},
        MatchCase {"张梓轩", "zhang zi xuan", true}, MatchCase {"张梓轩", "ＺＺＸ", true},
        MatchCase {"张梓轩", "zzy", false}, MatchCase {"张梓轩", "zhangxuan", false},
        MatchCase {"张梓轩", "zhangzixuana", false}, MatchCase {"张梓轩", "zhaz", false},
        MatchCase {"张梓轩", "xz", false},
        // With tone marks: a typed mark must be the syllable's own.
        MatchCase {"张梓轩", "zhāng", true}, MatchCase {"张梓轩", "zhāngzǐxuān", true},
        MatchCase {"张梓轩", "ZHĀNG", true}, MatchCase {"张梓轩", "zhǎng", false},
        MatchCase {"张梓轩", "zhangzì", false},
        // Chinese characters typed directly, alone or with pinyin.
        MatchCase {"张梓轩", "梓轩", true}, MatchCase {"张梓轩", "张zx", true}, MatchCase {"张梓轩", "张轩", false},
        // Surnames read as surnames, and also as ICU reads them elsewhere.
        MatchCase {"曾小明", "zengxiaoming", true}, MatchCase {"曾小明", "zxm", true},
        MatchCase {"曾小明", "cengxiaoming", true}, MatchCase {"单田芳", "shantianfang", true},
        MatchCase {"单田芳", "stf", true}, MatchCase {"解缙", "xiejin", true}, MatchCase {"仇英", "qiuying", true},
        MatchCase {"朴槿惠", "piaojinhui", true}, MatchCase {"区志强", "ouzhiqiang", true},
        MatchCase {"查良镛", "zhaliangyong", true}, MatchCase {"查良镛", "zly", true},
        // Only the first character is a surname: later ones keep their common reading.
        MatchCase {"王曾", "wangceng", true}, MatchCase {"王曾", "wangzeng", false}, MatchCase {"李查", "licha", true},
        MatchCase {"李查", "lizha", false},
        // Latin names and Latin letters within names.
        MatchCase {"Anna李", "anna", true}, MatchCase {"Anna李", "ANNALI", true}, MatchCase {"Anna李", "nal", true},
        MatchCase {"Anna李", "annb", false}, MatchCase {"李Lei", "lilei", true}, MatchCase {"李Lei", "ll", true},
        MatchCase {"Tom Smith", "tomsmith", true}, MatchCase {"Tom Smith", "tom smith", true},
        // ü, typed as v, u or ü.
        MatchCase {"吕布", "lvbu", true}, MatchCase {"吕布", "lubu", true}, MatchCase {"吕布", "lübu", true},
        MatchCase {"吕布", "lǚ", true}, MatchCase {"吕布", "lǜ", false},
        // A middle dot and blanks are read past; digits are themselves.
        MatchCase {"买买提·艾力", "maimaitiaili", true}, MatchCase {"买买提·艾力", "mmtal", true},
        MatchCase {"学生12", "xs12", true}, MatchCase {"学生12", "xs13", false},
        MatchCase {"O'Brien王", "o'brienwang", true}, MatchCase {"O'Brien王", "obrienw", true},
        MatchCase {"西安", "xi'an", true},
        // Nothing typed finds everyone; an empty name is found by nothing typed only.
        MatchCase {"张梓轩", " ", true}, MatchCase {"", "z", false}));

TEST(PinyinReadings, ReadNamesAsICUDoesWithSurnamesOfTheirOwn)
{
    const struct
    {
        const char* name;
        const char* spelled;
    } cases[] = {
        {"张梓轩", "zhāng zǐ xuān"},
        {"曾小明", "zēng xiǎo míng"},
        {"单田芳", "shàn tián fāng"},
        {"解缙", "xiè jìn"},
        {"仇英", "qiú yīng"},
        {"朴槿惠", "piáo jǐn huì"},
        {"区志强", "ōu zhì qiáng"},
        {"查良镛", "zhā liáng yōng"},
        {"王曾", "wáng céng"},
        {"李Lei", "lǐ Lei"},
        {"吕布", "lǚ bù"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PinyinReadings::NameSpelling(QString::fromUtf8(c.name)), QString::fromUtf8(c.spelled)) << c.name;
    EXPECT_EQ(PinyinReadings::SyllableOf(U'A'), -1);
    EXPECT_EQ(PinyinReadings::SyllableOf(0x10FFFF), -1);
}

class PinyinEngineTest : public DataTest
{
};

TEST_F(PinyinEngineTest, ConditionFindsNamesByPinyinWithTheTextBound)
{
    const QString path = NewDatabase();
    Run(path,
        {QStringLiteral("create table 学生信息 (学号 INTEGER, 姓名 TEXT, 拼音 TEXT)"),
         QStringLiteral("insert into 学生信息 values (1, '张梓轩', 'zzx')"),
         QStringLiteral("insert into 学生信息 values (2, '曾小明', 'zxm')"),
         QStringLiteral("insert into 学生信息 values (3, '章子萱', 'xzz')"),
         QStringLiteral("insert into 学生信息 values (4, NULL, 'z')"),
         QStringLiteral("insert into 学生信息 values (5, 'O''Brien', 'ob')")});
    DbConnection connection;
    ASSERT_TRUE(connection.OpenDatabaseFile(path, {}, false));
    DbRecordset records;
    records.Bind(connection);
    const QString byPinyin = QStringLiteral("select * from 学生信息 where %1(姓名, ?) order by 学号")
                                 .arg(QLatin1String(kPinyinMatchFunction));

    const auto numbers = [&](const QVariant& typed) {
        QList<int> found;
        EXPECT_TRUE(records.Open(byPinyin, QVariantList {typed})) << connection.LastErrorText().toStdString();
        for (bool read = true; read && !records.AtEof(); read = records.MoveNext())
            found << records.GetInteger(QStringLiteral("学号"));
        records.Close();
        return found;
    };
    EXPECT_EQ(numbers(QStringLiteral("zzx")), (QList<int> {1, 3}));
    EXPECT_EQ(numbers(QStringLiteral("zhāngzǐ")), (QList<int> {1}));
    EXPECT_EQ(numbers(QStringLiteral("zengxm")), (QList<int> {2}));
    EXPECT_EQ(numbers(QStringLiteral("o'b")), (QList<int> {5}));
    EXPECT_EQ(numbers(QStringLiteral("qq")), (QList<int> {}));
    // A NULL text matches nothing; so does a NULL name (row 4) for any text.
    EXPECT_EQ(numbers(QVariant()), (QList<int> {}));
    EXPECT_EQ(numbers(QString()), (QList<int> {1, 2, 3, 5}));

    // The typed text taken from each row, not a constant: prepared anew for every row.
    ASSERT_TRUE(records.Open(QStringLiteral("select 学号 from 学生信息 where %1(姓名, 拼音) order by 学号")
                                 .arg(QLatin1String(kPinyinMatchFunction))));
    QList<int> found;
    for (bool read = true; read && !records.AtEof(); read = records.MoveNext())
        found << records.GetInteger(QStringLiteral("学号"));
    EXPECT_EQ(found, (QList<int> {1, 2, 5}));
}

} // namespace
