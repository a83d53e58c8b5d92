/*
 * Prints semester records through RecordPrints jobs and checks the PDFs they write. SetUp makes a
 * blank database in a temporary directory and creates the student register and attendance tables
 * from each record kind's create statement. Insert adds rows through positional parameters, and
 * Written plans a job, writes it as print.pdf and returns a reader for its text. The tests check
 * three things: a record list follows its query's filter and order, the class roster gives one
 * page per class, and a missing database fails at planning with a stated reason.
 */
#include "RecordPrints.h"

#include "DatabaseEdits.h"
#include "FileServices.h"
#include "PdfReader.h"
#include "RecordKinds.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A fixed print date keeps the printed headings the same on every run.
const QDate kPrintDate(2015, 3, 7);

// A semester's record database with the student register and the attendance table.
class RecordPrintsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT failure in SetUp ends the test before its body runs. RunStatement's result is
        // compared with an empty QString, which this test takes to mean success.
        ASSERT_TRUE(FileServices::CreateBlankDatabase(m_database));
        for (const QString& kind : {QStringLiteral("学生信息"), QStringLiteral("考勤管理")})
            ASSERT_EQ(RunStatement(m_database, {}, FindRecordKind(kind)->CreateStatement()), QString());
    }

    void Insert(const QString& kind, const QVariantList& values)
    {
        // One "?" per value: three values give "insert into [kind] values (?,?,?)". The values are
        // bound in order, so the list must match the table's columns in count and order.
        QStringList marks;
        for (qsizetype i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        const QString statement
            = QStringLiteral("insert into [%1] values (%2)").arg(kind, marks.join(QStringLiteral(",")));
        ASSERT_EQ(RunStatement(m_database, {}, statement, values), QString());
    }

    void AddStudent(int classNumber, const QString& name, int number, const QString& sex, const QString& phone)
    {
        // Fourteen values in the register's column order; only class, name, number, sex and phone
        // vary between students.
        Insert(QStringLiteral("学生信息"),
               {classNumber, name, number, sex, QDate(2003, 5, 1), "", "汉族", "", "否", "", "", "", phone, "某地"});
    }

    PdfReader Written(TablePrintJob& job)
    {
        // Plan must succeed before WritePdf. EXPECT rather than ASSERT lets the reader still be
        // built when either step fails. Every call uses the same file name.
        QString error;
        EXPECT_TRUE(job.Plan(error)) << error.toStdString();
        const QString path = m_dir.filePath(QStringLiteral("print.pdf"));
        EXPECT_EQ(job.WritePdf(path, error), TablePrintJob::Outcome::Done) << error.toStdString();
        return PdfReader(path);
    }

    QTemporaryDir m_dir;
    // m_dir is declared first, so it already exists when this initializer calls filePath.
    QString m_database = m_dir.filePath(QStringLiteral("default.mdb"));
};

// The list as shown: the query's rows in its order, dates in the list's form, the class in the
// heading.
TEST_F(RecordPrintsTest, RecordListPrintsTheRowsOfTheShownQuery)
{
    // Class 2 has two rows, numbers 21 and 22; the class 1 row carries the reason "发烧".
    Insert(QStringLiteral("考勤管理"), {1, "甲", 11, QDate(2015, 3, 1), "病假", "发烧"});
    Insert(QStringLiteral("考勤管理"), {2, "乙", 21, QDate(2015, 3, 2), "事假", "回家"});
    Insert(QStringLiteral("考勤管理"), {2, "丙", 22, QDate(2015, 12, 24), "迟到", "下雪"});
    // The parameter {2} selects class 2, ordered by number descending, so 丙 (22, 2015-12-24) must
    // print before 乙 (21, 2015-3-2). The "2" is the class shown in the heading.
    const auto job
        = RecordPrints::RecordList(*FindRecordKind(QStringLiteral("考勤管理")), m_database,
                                   QStringLiteral("select * from [考勤管理] where [班级] = ? order by [学号] desc"),
                                   {2}, QStringLiteral("2"), QStringLiteral("第一学期"), kPrintDate);
    const PdfReader pdf = Written(*job);

    ASSERT_EQ(pdf.Pages(), 1);
    EXPECT_EQ(job->RowCount(), 2);
    const QString text = PdfReader::Squeezed(pdf.Text(1));
    for (const QString& part : {QStringLiteral("考勤管理"), QStringLiteral("班级：2"), QStringLiteral("学期：第一学期"),
                                QStringLiteral("班级姓名学号日期状态原因")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString();
    // "发烧" belongs only to the class 1 row, so its absence shows the query's where clause was
    // applied.
    EXPECT_FALSE(text.contains(QStringLiteral("发烧")));
    const qsizetype later = text.indexOf(QStringLiteral("2015-12-24"));
    // Dates print without zero padding, as "2015-3-2", not "2015-03-02".
    const qsizetype earlier = text.indexOf(QStringLiteral("2015-3-2"));
    EXPECT_GE(later, 0);
    EXPECT_GT(earlier, later) << "not in the order of the query";
}

// The roster: a page per class in class order, students by number, the four columns only; with
// a class shown, that class alone.
TEST_F(RecordPrintsTest, ClassRosterHasAPagePerClass)
{
    // Students are inserted out of class and number order, and 赵六 has no phone, so any sorting
    // seen must come from the roster itself.
    AddStudent(3, "王五", 302, "男", "13900000302");
    AddStudent(1, "张三", 102, "男", "13900000102");
    AddStudent(1, "李四", 101, "女", "13900000101");
    AddStudent(2, "赵六", 201, "女", "");
    const auto job = RecordPrints::ClassRoster(m_database, QString(), QStringLiteral("第一学期"), kPrintDate);
    const PdfReader pdf = Written(*job);

    // Three classes give three pages. Page 1 holds class 1 with 李四 (101) above 张三 (102), and has
    // no birth date column.
    ASSERT_EQ(pdf.Pages(), 3);
    const QString first = PdfReader::Squeezed(pdf.Text(1));
    EXPECT_TRUE(first.contains(QStringLiteral("班级花名册")));
    EXPECT_TRUE(first.contains(QStringLiteral("班级：1")));
    EXPECT_TRUE(first.contains(QStringLiteral("学号姓名性别联系方式")));
    EXPECT_FALSE(first.contains(QStringLiteral("出生日期")));
    EXPECT_LT(first.indexOf(QStringLiteral("李四")), first.indexOf(QStringLiteral("张三")));
    EXPECT_TRUE(first.contains(QStringLiteral("13900000101")));
    EXPECT_TRUE(PdfReader::Squeezed(pdf.Text(2)).contains(QStringLiteral("赵六")));
    EXPECT_TRUE(PdfReader::Squeezed(pdf.Text(3)).contains(QStringLiteral("班级：3")));

    // Naming class "3" limits the roster to that class's single page.
    const auto oneClass
        = RecordPrints::ClassRoster(m_database, QStringLiteral("3"), QStringLiteral("第一学期"), kPrintDate);
    const PdfReader onePdf = Written(*oneClass);
    ASSERT_EQ(onePdf.Pages(), 1);
    EXPECT_TRUE(PdfReader::Squeezed(onePdf.Text(1)).contains(QStringLiteral("王五")));
}

TEST_F(RecordPrintsTest, UnreadableRecordsAreNotPrinted)
{
    // The database file does not exist. The job is still created, and the failure shows up at
    // Plan, with an error beginning "记录数据库无法打开".
    const auto job = RecordPrints::RecordList(
        *FindRecordKind(QStringLiteral("考勤管理")), m_dir.filePath(QStringLiteral("missing.mdb")),
        QStringLiteral("select * from [考勤管理]"), {}, {}, QStringLiteral("第一学期"), kPrintDate);
    QString error;
    EXPECT_FALSE(job->Plan(error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("记录数据库无法打开"))) << error.toStdString();
}

} // namespace
