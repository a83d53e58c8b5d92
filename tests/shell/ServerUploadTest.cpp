/*
 * Tests ServerUpload against the school-server fixture, with no window. DesktopUploadData::Read
 * turns the desktop fixture's data folder into an UploadData, and LogIn opens a connection as a
 * named account. SemestersOnServer, Conflicts, Summary and Write are then called on that
 * connection. Results are checked with superuser queries (Scalar and Count), and once through the
 * teacher's own connection, under row-level security. Each failing case, whether a rejected row, a
 * cancel from the progress callback or a conflict, checks that the server's tables are back at
 * their starting counts, so Write is expected to be all or nothing.
 */
#include "ServerUpload.h"

#include "DesktopUploadData.h"
#include "RecordKinds.h"
#include "SchoolServerDesktop.h"
#include "ServerLogin.h"
#include "ServerStatement.h"
#include "ServerTestSupport.h"
#include "TimetableStore.h"

// 上传到学校服务器 without its window: a data folder of this PC read through the desktop stores and
// written into the school server as the teacher's own account, read back as the superuser.
class ServerUploadTest : public SchoolServerDesktopTest
{
protected:
    // withPermissions is passed on to the reader. On failure the test is marked failed and an
    // empty UploadData is returned, so the caller's own assertions still run.
    UploadData Read(bool withPermissions)
    {
        Result<UploadData> data
            = DesktopUploadData::Read(m_desktop.State().paths, m_desktop.State().settings, withPermissions);
        EXPECT_TRUE(data) << data.Error();
        return data ? std::move(data).Value() : UploadData();
    }

    // Logs in with the fixture's address and the shared kPassword and takes the session's
    // connection; nullptr if login fails.
    std::unique_ptr<ServerConnection> LogIn(const QString& account)
    {
        Result<ServerSession> session = ServerLogin::LogIn(Address(), account, kPassword);
        EXPECT_TRUE(session) << session.Error();
        return session ? std::move(session.Value().connection) : nullptr;
    }

    // Rows of a record kind in one semester, as the superuser.
    int Count(const QString& kind, const QString& semester)
    {
        // The kind is a table name, so it is quoted with QuoteIdentifier and spliced in with arg,
        // while the semester name is bound as $1; the join to semesters selects rows by semester
        // name rather than id.
        return Scalar(QStringLiteral("SELECT count(*) FROM lumora.%1 r JOIN lumora.semesters s ON s.id = r.semester_id "
                                     "WHERE s.学期名称 = $1")
                          .arg(QuoteIdentifier(kind)),
                      {semester})
            .toInt();
    }
};

TEST_F(ServerUploadTest, CopiesEverySemesterAndTheLessonNotesLeavingTheFilesAsTheyWere)
{
    // The teacher uploads first, then the administrator uploads the same folder; withPermissions
    // follows the administrator flag, so only the second pass reads the permission matrix.
    const struct
    {
        const char* account;
        bool administrator;
    } uploaders[] = {{"一班老师", false}, {"校长", true}};
    for (const auto& uploader : uploaders) {
        const QString account = QString::fromUtf8(uploader.account);
        SCOPED_TRACE(uploader.account);
        // Before the administrator's pass, the first upload's records, timetables and every
        // semester except kSemester are removed; class assignments and classes go before the
        // semesters they point to.
        if (uploader.administrator) {
            // The same folder again, as another account: the first upload's semesters go first.
            Run(QStringLiteral("DELETE FROM lumora.timetable_rows"));
            Run(QStringLiteral("DELETE FROM lumora.timetable_parameters"));
            for (const RecordKind& kind : RecordKinds())
                Run(QStringLiteral("DELETE FROM ") + RecordTable(kind));
            Run(QStringLiteral("DELETE FROM lumora.class_assignments WHERE semester_id IN "
                               "(SELECT id FROM lumora.semesters WHERE 学期名称 <> $1)"),
                {kSemester});
            Run(QStringLiteral("DELETE FROM lumora.classes WHERE semester_id IN "
                               "(SELECT id FROM lumora.semesters WHERE 学期名称 <> $1)"),
                {kSemester});
            Run(QStringLiteral("DELETE FROM lumora.semesters WHERE 学期名称 <> $1"), {kSemester});
        }
        // The folder's files are captured before the upload and compared after it, to show the
        // upload only reads them.
        const QMap<QString, QByteArray> before = m_desktop.Files();
        const UploadData data = Read(uploader.administrator);
        auto server = LogIn(account);
        ASSERT_TRUE(server);
        const Result<QStringList> taken = ServerUpload::SemestersOnServer(*server, data);
        ASSERT_TRUE(taken) << taken.Error();
        // None of the folder's semesters is on the server yet, so none is joined.
        EXPECT_TRUE(taken->isEmpty());
        const Outcome written = ServerUpload::Write(*server, data);
        ASSERT_TRUE(written) << written.Error();
        EXPECT_EQ(m_desktop.Files(), before);

        const QString first = SchoolServerDesktop::kFirst, second = SchoolServerDesktop::kSecond;
        EXPECT_EQ(Count(QStringLiteral("学生信息"), first), 2);
        EXPECT_EQ(Count(QStringLiteral("收支明细"), first), 2);
        EXPECT_EQ(Count(QStringLiteral("考勤管理"), first), 1);
        EXPECT_EQ(Count(QStringLiteral("谈话记录"), second), 1);
        EXPECT_EQ(Count(QStringLiteral("学生信息"), second), 0);
        // Amounts are listed in id order.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(金额::text, ',' ORDER BY id) FROM lumora.\"收支明细\"")),
                  QStringLiteral("12.35,200.00"));
        // A double quote inside a field arrives unchanged.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT 原因 FROM lumora.\"收支明细\" ORDER BY id LIMIT 1")),
                  QStringLiteral("买\"粉笔\""));
        // Both double and single quotes in a name survive, and the date comes back in ISO form.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT format('%s|%s|%s|%s', 姓名, 学号, 出生日期, 所任职务) "
                                        "FROM lumora.\"学生信息\" ORDER BY id LIMIT 1")),
                  QStringLiteral("王\"小'明|101|2012-05-04|班长"));
        // The last student by id is expected to have no birth date stored, as NULL.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT 出生日期 IS NULL FROM lumora.\"学生信息\" ORDER BY id DESC LIMIT 1")),
                  true);
        // The semester's own fields (classes, head teacher, dates, weeks) are written from the
        // folder.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT format('%s|%s|%s|%s|%s', 班级, 班主任, 开始日期, 结束日期, 周数) "
                                        "FROM lumora.semesters WHERE 学期名称 = $1"),
                         {second}),
                  QStringLiteral("3|李老师|2025-09-01|2026-01-18|20"));
        // The uploading account is given classes 1 and 2 of the first semester.
        EXPECT_EQ(
            Scalar(QStringLiteral("SELECT string_agg(c.class_number::text, ',' ORDER BY c.class_number) "
                                  "FROM lumora.class_assignments c JOIN lumora.semesters s ON s.id = c.semester_id "
                                  "JOIN lumora.accounts a ON a.id = c.account_id "
                                  "WHERE s.学期名称 = $1 AND a.用户名 = $2"),
                   {first, account}),
            QStringLiteral("1,2"));
        // PostgreSQL arrays start at 1, so cells[2] and cells[3] are the second and third cells of
        // the first personal-timetable row.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT cells[2] || '|' || cells[3] FROM lumora.timetable_rows "
                                        "WHERE timetable = '个人课表' AND row_index = 0")),
                  QStringLiteral("语文|数学 'A'"));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.timetable_rows")).toInt(),
                  TimetableStore::kRowCount);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(参数, ',') FROM lumora.timetable_parameters")),
                  QStringLiteral("语文"));
        // The permission matrix is an administrator's: a teacher's upload leaves it out.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.permissions WHERE group_name = '管理员' "
                                        "AND action = '删除' AND kind = '学生信息' AND value = '禁止'"))
                      .toInt(),
                  uploader.administrator ? 1 : 0);
        // The teacher reads the records back through the row-level security of the classes.
        ServerRows rows;
        // Read through the uploader's own connection rather than as the superuser.
        ASSERT_TRUE(server->Execute(QStringLiteral("SELECT count(*) FROM lumora.\"学生信息\""), {}, &rows));
        EXPECT_EQ(rows.Value(0, 0).toInt(), 2);
        // Each account keeps its own lesson notes.
        const QString own = QStringLiteral(" WHERE account_id = (SELECT id FROM lumora.accounts WHERE 用户名 = $1)");
        // The trailing ')' closes the subquery opened in the first string, after own has been
        // added inside it.
        EXPECT_EQ(
            Scalar(QStringLiteral("SELECT string_agg(项目内容, '/' ORDER BY tree_index) FROM lumora.chapter_items "
                                  "WHERE system_id IN (SELECT id FROM lumora.textbook_systems")
                       + own + u')',
                   {account}),
            SchoolServerDesktop::kTextbook + QStringLiteral("/第一单元/《春》"));
        EXPECT_EQ(
            Scalar(QStringLiteral("SELECT 项目内容 || '|' || 内容简介 || '|' || 教学反思 FROM lumora.lesson_notes")
                       + own,
                   {account}),
            QStringLiteral("《春》|朱自清的散文|朗读\"较好\""));
        EXPECT_EQ(
            Scalar(QStringLiteral("SELECT folder || '|' || file_name FROM lumora.resource_files") + own, {account}),
            SchoolServerDesktop::kTextbook + QStringLiteral("/第一单元|课件 \"终稿\".pptx"));
    }
}

TEST_F(ServerUploadTest, ARowTheServerRefusesLeavesTheServerUnchanged)
{
    UploadData data = Read(false);
    // Appends a talk record dated 2025-2-30, a day that does not exist, to the second semester.
    ASSERT_EQ(data.semesters.size(), 2);
    // The last semester's last record: everything before it has gone to the server by then.
    data.semesters[1].records[QStringLiteral("谈话记录")].append({QStringLiteral("3"), QStringLiteral("张三"),
                                                                  QStringLiteral("302"), QStringLiteral("2025-2-30"),
                                                                  QStringLiteral("纪律"), QString()});
    auto server = LogIn(QStringLiteral("一班老师"));
    ASSERT_TRUE(server);
    const Outcome written = ServerUpload::Write(*server, data);
    ASSERT_FALSE(written);
    // The second semester already held 1 talk record, so with the added one the error names
    // records 1 to 2 and points to the date column.
    EXPECT_TRUE(written.Error().contains(
        QStringLiteral("学期“%1”的谈话记录第 1 至 2 条之中").arg(SchoolServerDesktop::kSecond)))
        << written.Error();
    EXPECT_TRUE(written.Error().contains(QStringLiteral("日期"))) << written.Error();
    // One semester and two class assignments are the fixture's starting state, so nothing from the
    // upload is left behind.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.semesters")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.\"学生信息\"")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.timetable_rows")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.textbook_systems")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.class_assignments")).toInt(), 2);
}

TEST_F(ServerUploadTest, ACancelMidwayLeavesTheServerUnchanged)
{
    const UploadData data = Read(false);
    auto server = LogIn(QStringLiteral("一班老师"));
    ASSERT_TRUE(server);
    std::vector<std::pair<qint64, qint64>> reports;
    // The callback gets done and total. The first call, at 0, returns true and the upload goes on;
    // the next returns false and cancels it.
    const Outcome written = ServerUpload::Write(*server, data, [&](qint64 done, qint64 total) {
        reports.emplace_back(done, total);
        return done == 0; // cancelled once the first rows are on the server
    });
    ASSERT_FALSE(written);
    EXPECT_EQ(written.Error(), ServerUpload::kCancelled);
    // Exactly two reports: the start at 0, and one partway with done below total.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].first, 0);
    EXPECT_GT(reports[1].first, 0);
    EXPECT_LT(reports[1].first, reports[1].second);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.semesters")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.\"学生信息\"")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.class_assignments")).toInt(), 2);
}

TEST_F(ServerUploadTest, ASemesterOnTheServerIsJoinedOnlyWithTheUploadersClassesWithoutRecords)
{
    UploadData data = Read(false);
    // The name differs from kSemester only in letter case, and the server side is expected to
    // treat it as the same semester, reported in the uploaded letters.
    data.semesters[1].semester.name = kSemester.toUpper(); // the school's semester, in other letters
    ASSERT_EQ(data.semesters[1].classes, QList<int> {3});
    // The id of the school semester's class 1 attendance record, checked later to show the failed
    // write left it untouched.
    const qint64 attendance = AddAttendance(1, QStringLiteral("甲"));
    auto server = LogIn(QStringLiteral("一班老师"));
    ASSERT_TRUE(server);

    // Class 3 of the school's semester is no one's yet: the administrator's to give.
    Result<QStringList> conflicts = ServerUpload::Conflicts(*server, data);
    ASSERT_TRUE(conflicts) << conflicts.Error();
    EXPECT_EQ(
        *conflicts,
        QStringList {QStringLiteral("学校服务器上已经有学期“%1”的班级 3，而且没有分给你：请管理员把班级分给你后再上传")
                         .arg(kSemester.toUpper())});
    // Written all the same, the server refuses it, and the first semester with it.
    Outcome written = ServerUpload::Write(*server, data);
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.Error().contains(QStringLiteral("学校服务器上已经有学期"))) << written.Error();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.semesters")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(id::text, ',') FROM lumora.\"考勤管理\"")),
              QString::number(attendance));

    // Given the class, the teacher's records of it join the school's semester, which keeps its
    // teacher, dates and permission table.
    Run(QStringLiteral("INSERT INTO lumora.class_assignments (account_id, semester_id, class_number) "
                       "SELECT a.id, s.id, 3 FROM lumora.accounts a, lumora.semesters s WHERE a.用户名 = '一班老师'"));
    // Snapshot of the school semester's fields, to show that joining it does not overwrite them.
    const QString semesterBefore = Scalar(QStringLiteral("SELECT format('%s|%s|%s', 班级, 班主任, 开始日期) "
                                                         "FROM lumora.semesters"))
                                       .toString();
    conflicts = ServerUpload::Conflicts(*server, data);
    ASSERT_TRUE(conflicts) << conflicts.Error();
    EXPECT_TRUE(conflicts->isEmpty()) << conflicts->join(u'\n');
    const Result<QStringList> joined = ServerUpload::SemestersOnServer(*server, data);
    ASSERT_TRUE(joined) << joined.Error();
    EXPECT_EQ(*joined, QStringList {kSemester.toUpper()});
    // Summary is given the joined names; entry 1 is the second semester's line.
    EXPECT_TRUE(ServerUpload::Summary(data, *joined)[1].contains(QStringLiteral("加入学校服务器上已有的这个学期")));
    // An administrator permission matrix is added to the joined semester; the permission count
    // stays 0 after the write, so a joined semester's permission table is not replaced.
    data.semesters[1].permissions.insert(QStringLiteral("管理员"),
                                         PermissionMatrix {{QStringLiteral("权限"), QStringLiteral("谈话记录")},
                                                           {{QStringLiteral("删除"), QStringLiteral("禁止")}}});
    written = ServerUpload::Write(*server, data);
    ASSERT_TRUE(written) << written.Error();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.semesters")).toInt(), 2);
    // The joined semester now holds the uploaded talk record and the attendance record that was
    // already there.
    EXPECT_EQ(Count(QStringLiteral("谈话记录"), kSemester), 1);
    EXPECT_EQ(Count(QStringLiteral("考勤管理"), kSemester), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT format('%s|%s|%s', 班级, 班主任, 开始日期) FROM lumora.semesters "
                                    "WHERE 学期名称 = $1"),
                     {kSemester}),
              semesterBefore);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.permissions")).toInt(), 0);

    // The same upload again: records of a class are never merged.
    conflicts = ServerUpload::Conflicts(*server, data);
    ASSERT_TRUE(conflicts) << conflicts.Error();
    EXPECT_EQ(*conflicts,
              (QStringList {QStringLiteral("学校服务器上已经有学期“%1”班级 1、2 的记录：同一个班级的记录不会合并")
                                .arg(SchoolServerDesktop::kFirst),
                            QStringLiteral("学校服务器上已经有学期“%1”班级 3 的记录：同一个班级的记录不会合并")
                                .arg(kSemester.toUpper())}));
    written = ServerUpload::Write(*server, data);
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.Error().contains(QStringLiteral("的记录：同一个班级的记录不会合并，没有上传任何数据")))
        << written.Error();
    EXPECT_EQ(Count(QStringLiteral("谈话记录"), kSemester), 1);
}

TEST(UploadSummaryTest, CountsEachKindOfEverySemester)
{
    // Only shape is built here: records and timetables are empty entries, because Summary counts
    // them and never reads their contents.
    UploadData data;
    UploadData::SemesterData semester;
    semester.semester.name = QStringLiteral("第一学期");
    semester.classes = {1, 3};
    semester.records[QStringLiteral("收支明细")] = {{}, {}};
    semester.records[QStringLiteral("学生信息")] = {{}};
    semester.timetables = {{QStringLiteral("个人课表"), {{}}}, {QStringLiteral("班级课表"), {}}};
    data.semesters = {semester, UploadData::SemesterData {}};
    data.semesters[1].semester.name = QStringLiteral("空学期");
    data.semesters[1].classes = {2};
    data.textbooks = {{QStringLiteral("语文"), {{}, {}}}};
    // Kinds are listed 学生信息 first, not in the order they were set. The timetable with no rows is
    // not counted, so two timetables give 课表 1 张. A semester without records reads 没有记录, and the
    // one textbook with two chapters gives 章节 2 个.
    EXPECT_EQ(ServerUpload::Summary(data),
              (QStringList {
                  QStringLiteral("学期“第一学期”（班级 1、3）：学生信息 1 条，收支明细 2 条；课表 1 张，课表参数 0 条"),
                  QStringLiteral("学期“空学期”（班级 2）：没有记录；课表 0 张，课表参数 0 条"),
                  QStringLiteral("备课笔记：教材体系 1 个（章节 2 个），章节说明 0 条，资源文件 0 个（只记文件名，"
                                 "文件留在本机）")}));
}
