// Many teachers at once on the school server over loopback: each its own thread, its own login as
// its own role (row-level security limits it to its class), loading pages (a random page; now and
// then the next one, sorted by 姓名 or a quick search) and adding records through the store, until
// the time is up. At the end every page loaded and every record added must have succeeded, the
// semester must hold exactly the records it began with plus the adds acknowledged, and the page
// load times are reported (median, 95th percentile, maximum) with the time the program and the
// server spent on the processors.
//
//   bench_server_teachers [--seconds=60] [--teachers=50] [--records=100000]
//
// The server is one that scripts/school-server.sh started; LUMORA_BENCH_SERVER names its folder.
// A database of its own is made for the run and dropped afterwards. Exits with 1 on any error or
// lost record.

#include "RecordKinds.h"
#include "ServerAdministration.h"
#include "ServerConnection.h"
#include "ServerDataSource.h"
#include "ServerSchema.h"
#include "ServerStatement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace {

const QString kAttendance = QStringLiteral("考勤管理");
const QString kSemester = QStringLiteral("基准学期");
const QString kPassword = QStringLiteral("Kennwort-1");
constexpr int kClasses = 12;
constexpr int kRowsPerPage = 50;
// A statement that takes longer than this fails (and counts as an error): no thread waits forever.
constexpr int kStatementTimeoutMs = 30000;
const QStringList kNames
    = QStringLiteral("张三 李四 王五 赵六 钱七 孙八 周九 吴十 郑一 冯二 陈明 褚亮 卫国 蒋华 沈阳 韩梅 杨光 朱红 秦岭 "
                     "尤佳 许诺 何平 吕方 施展 张梓轩 曾小明 孔亮 曹操 严宽 华山 金鑫 魏巍 陶然 姜维 戚继 谢安 邹忌 "
                     "喻言 柏林 水清")
          .split(u' ');

struct Options
{
    int seconds = 60;
    int teachers = 50;
    int records = 100000;
};

// "--name=value" arguments within their bounds; false (and why) for anything else.
bool ReadOptions(const QStringList& arguments, Options& options, QString& why)
{
    struct Bound
    {
        const char* name;
        int* value;
        int least;
        int most;
    };
    // The server takes 100 connections by default; the technician's and the teachers' fit.
    const Bound bounds[] = {{"--seconds=", &options.seconds, 1, 3600},
                            {"--teachers=", &options.teachers, 1, 90},
                            {"--records=", &options.records, 0, 10000000}};
    for (const QString& argument : arguments.mid(1)) {
        bool known = false;
        for (const Bound& bound : bounds) {
            if (!argument.startsWith(QLatin1String(bound.name)))
                continue;
            bool isNumber = false;
            const int value = argument.mid(static_cast<qsizetype>(qstrlen(bound.name))).toInt(&isNumber);
            if (!isNumber || value < bound.least || value > bound.most) {
                why = QStringLiteral("%1 takes a number from %2 to %3").arg(argument).arg(bound.least).arg(bound.most);
                return false;
            }
            *bound.value = value;
            known = true;
        }
        if (!known) {
            why = QStringLiteral("unknown argument %1 (--seconds=N --teachers=N --records=N)").arg(argument);
            return false;
        }
    }
    return true;
}

QString TeacherName(int teacher)
{
    return QStringLiteral("老师%1").arg(teacher + 1, 2, 10, QChar(u'0'));
}

// The seconds the server's processes (the postmaster and every backend) have spent on the
// processors so far; -1 when they cannot be read.
double ServerCpuSeconds(const QString& folder)
{
    QFile pidFile(folder + QStringLiteral("/data/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return -1;
    const qint64 postmaster = pidFile.readLine().trimmed().toLongLong();
    qint64 ticks = 0;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& process : processes) {
        bool isNumber = false;
        const qint64 pid = process.toLongLong(&isNumber);
        if (!isNumber)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
        if (!stat.open(QIODevice::ReadOnly))
            continue; // gone meanwhile
        const QByteArray line = stat.readAll();
        // The fields after the command's name, which may hold spaces and brackets itself.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            continue;
        if (pid == postmaster || fields[1].toLongLong() == postmaster)
            ticks += fields[11].toLongLong() + fields[12].toLongLong();
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double OwnCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// What one teacher did.
struct Tally
{
    std::vector<double> pageMilliseconds;
    qint64 adds = 0;
    QStringList errors;
};

class Teacher
{
public:
    Teacher(int number, std::unique_ptr<ServerDataSource> source)
        : m_number(number)
        , m_classNumber(1 + number % kClasses)
        , m_source(std::move(source))
        , m_records(m_source->Records({kSemester, {}, {}}))
    {
    }

    // Pages and adds until the deadline.
    void Run(std::chrono::steady_clock::time_point deadline)
    {
        std::mt19937 random(static_cast<unsigned>(m_number) + 1);
        const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
        std::optional<RecordPage> shown;
        RecordQuery shownQuery;
        while (std::chrono::steady_clock::now() < deadline) {
            if (chance(25)) {
                Add();
                continue;
            }
            PageRequest request {kAttendance, {}, 1, kRowsPerPage};
            if (shown && shown->page < shown->pageCount && chance(30)) {
                request.query = shownQuery;
                request.page = shown->page + 1;
                request.shown = shown->boundary;
            } else {
                if (chance(20))
                    request.query.order = RecordQuery::Order {QStringLiteral("姓名"), chance(50)};
                else if (chance(15))
                    request.query.quickText
                        = chance(50) ? QStringLiteral("zs") : kNames[random() % kNames.size()].left(1);
                const int pageCount = shown && shownQuery == request.query ? shown->pageCount : m_pageCount;
                request.page = 1 + static_cast<int>(random() % static_cast<unsigned>(std::max(pageCount, 1)));
            }
            const auto start = std::chrono::steady_clock::now();
            Result<RecordPage> page = m_records->Page(request);
            m_tally.pageMilliseconds.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (!page) {
                m_tally.errors << page.Error();
                shown.reset();
                continue;
            }
            if (request.query == RecordQuery {})
                m_pageCount = page->pageCount;
            shown = std::move(page).Value();
            shownQuery = request.query;
        }
    }

    const Tally& Done() const { return m_tally; }

private:
    void Add()
    {
        // Numbers of the teacher's own range, so that no two adds share a key.
        const int studentNumber = 10000000 + m_number * 100000 + static_cast<int>(m_tally.adds);
        const Outcome added = m_records->Insert(
            kAttendance,
            {{m_classNumber, kNames[studentNumber % kNames.size()], studentNumber,
              QDate(2015, 9, 1).addDays(studentNumber % 120), QStringLiteral("病假"), QStringLiteral("发烧")}});
        if (added)
            ++m_tally.adds;
        else
            m_tally.errors << added.Error();
    }

    int m_number;
    int m_classNumber;
    std::unique_ptr<ServerDataSource> m_source;
    std::unique_ptr<RecordStore> m_records;
    int m_pageCount = 1;
    Tally m_tally;
};

double Percentile(const std::vector<double>& sorted, double fraction)
{
    if (sorted.empty())
        return 0;
    const auto rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

// The school database for the run, dropped with its roles when it goes.
class School
{
public:
    School(QString folder, const Options& options)
        : m_folder(std::move(folder))
        , m_options(options)
    {
    }

    ~School()
    {
        if (!m_made)
            return;
        (void)m_postgres->Execute(
            QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(QuoteIdentifier(m_address.database)));
        QStringList roles {QStringLiteral(".owner"), QStringLiteral(".teacher")};
        for (int teacher = 0; teacher < m_options.teachers; ++teacher)
            roles << u'.' + TeacherName(teacher);
        for (const QString& role : roles)
            (void)m_postgres->Execute(QStringLiteral("DROP ROLE IF EXISTS ")
                                      + QuoteIdentifier(m_address.database + role));
    }

    // The reason when it could not be made.
    QString Make()
    {
        QSettings settings(m_folder + QStringLiteral("/server.ini"), QSettings::IniFormat);
        m_address = ServerAddress::Read(settings);
        m_address.database = QStringLiteral("bench_teachers_%1").arg(QCoreApplication::applicationPid());
        m_superuser = QStringLiteral("host='%1' port=%2 user=postgres dbname='%3'").arg(m_folder).arg(m_address.port);
        ServerError error;
        m_postgres = ServerConnection::OpenWith(m_superuser.arg(QStringLiteral("postgres")), error);
        if (!m_postgres
            || !m_postgres->Execute(QStringLiteral("CREATE DATABASE ") + QuoteIdentifier(m_address.database)))
            return m_postgres ? m_postgres->LastErrorText() : error.message;
        m_made = true;
        m_school = ServerConnection::OpenWith(m_superuser.arg(m_address.database), error);
        if (!m_school)
            return error.message;
        ServerConnection& school = *m_school;
        using namespace ServerAdministration;
        if (!ServerSchema::Upgrade(school) || !AddSemester(school, kSemester))
            return school.LastErrorText();
        for (int classNumber = 1; classNumber <= kClasses; ++classNumber) {
            if (!AddClass(school, kSemester, classNumber, QStringLiteral("高一")))
                return school.LastErrorText();
        }
        for (int teacher = 0; teacher < m_options.teachers; ++teacher) {
            if (!CreateAccount(school, QStringLiteral("班主任"), TeacherName(teacher), kPassword, {})
                || !AssignClass(school, TeacherName(teacher), kSemester, 1 + teacher % kClasses))
                return school.LastErrorText();
        }
        // The records the teachers find, in one statement without the change trigger (which
        // stamps each row as its first version, what the columns' defaults say too).
        if (!school.Execute(QStringLiteral("BEGIN"))
            || !school.Execute(QStringLiteral("SET LOCAL session_replication_role = replica"))
            || !school.Execute(
                QStringLiteral("INSERT INTO lumora.\"考勤管理\" (semester_id, \"班级\", \"姓名\", \"学号\", \"日期\", "
                               "\"状态\", \"原因\") SELECT s.id, 1 + i % $5, ($1::text[])[1 + i % $2], i, "
                               "date '2015-03-01' + i % 120, '迟到', '家里有事' FROM generate_series(0, $3 - 1) i, "
                               "lumora.semesters s WHERE s.\"学期名称\" = $4"),
                {u'{' + kNames.join(u',') + u'}', kNames.size(), m_options.records, kSemester, kClasses})
            || !school.Execute(QStringLiteral("COMMIT"))
            || !school.Execute(QStringLiteral("VACUUM ANALYZE lumora.\"考勤管理\"")))
            return school.LastErrorText();
        return {};
    }

    std::unique_ptr<ServerDataSource> Login(int teacher, QString& why)
    {
        ServerError error;
        auto connection = ServerConnection::Open(m_address, TeacherName(teacher), kPassword, error);
        if (!connection) {
            why = error.message;
            return nullptr;
        }
        if (!connection->Execute(QStringLiteral("SELECT set_config('statement_timeout', $1, false)"),
                                 {QString::number(kStatementTimeoutMs)})) {
            why = connection->LastErrorText();
            return nullptr;
        }
        return std::make_unique<ServerDataSource>(std::move(connection), m_address);
    }

    // The semester's records as the technician counts them; -1 on failure.
    qint64 RecordCount()
    {
        ServerRows rows;
        if (!m_school->Execute(QStringLiteral("SELECT count(*) FROM lumora.\"考勤管理\""), {}, &rows))
            return -1;
        return rows.Value(0, 0).toLongLong();
    }

private:
    QString m_folder;
    Options m_options;
    ServerAddress m_address;
    QString m_superuser;
    std::unique_ptr<ServerConnection> m_postgres;
    std::unique_ptr<ServerConnection> m_school;
    bool m_made = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    Options options;
    QString why;
    if (!ReadOptions(application.arguments(), options, why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 2;
    }
    // Absolute: the technician's connection goes through the socket in the folder.
    const QString folder = QDir(qEnvironmentVariable("LUMORA_BENCH_SERVER")).absolutePath();
    if (qEnvironmentVariableIsEmpty("LUMORA_BENCH_SERVER")) {
        std::fprintf(stderr, "LUMORA_BENCH_SERVER names no folder (scripts/school-server.sh start FOLDER)\n");
        return 2;
    }
    School school(folder, options);
    if (const QString failed = school.Make(); !failed.isEmpty()) {
        std::fprintf(stderr, "the school database could not be made: %s\n", qPrintable(failed));
        return 1;
    }
    std::vector<std::unique_ptr<Teacher>> teachers;
    for (int number = 0; number < options.teachers; ++number) {
        std::unique_ptr<ServerDataSource> source = school.Login(number, why);
        if (!source) {
            std::fprintf(stderr, "%s could not log in: %s\n", qPrintable(TeacherName(number)), qPrintable(why));
            return 1;
        }
        teachers.push_back(std::make_unique<Teacher>(number, std::move(source)));
    }

    const double serverCpuBefore = ServerCpuSeconds(folder);
    const double ownCpuBefore = OwnCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(options.seconds);
    {
        std::vector<std::jthread> threads;
        for (const auto& teacher : teachers)
            threads.emplace_back([&teacher, deadline] { teacher->Run(deadline); });
    }
    const double realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double ownCpu = OwnCpuSeconds() - ownCpuBefore;
    const double serverCpu = ServerCpuSeconds(folder) - serverCpuBefore;

    std::vector<double> pages;
    qint64 adds = 0;
    QStringList errors;
    for (const auto& teacher : teachers) {
        const Tally& tally = teacher->Done();
        pages.insert(pages.end(), tally.pageMilliseconds.cbegin(), tally.pageMilliseconds.cend());
        adds += tally.adds;
        errors << tally.errors;
    }
    std::sort(pages.begin(), pages.end());
    const qint64 expected = options.records + adds;
    const qint64 found = school.RecordCount();

    std::printf("%d teachers for %d s over loopback, %d records at the start\n", options.teachers, options.seconds,
                options.records);
    std::printf("real time %.1f s; processor time: this program %.1f s, the server %.1f s\n", realSeconds, ownCpu,
                serverCpu);
    std::printf("pages loaded %zu (%.1f a second), records added %lld\n", pages.size(),
                static_cast<double>(pages.size()) / realSeconds, static_cast<long long>(adds));
    std::printf("page load: median %.1f ms, 95th percentile %.1f ms, maximum %.1f ms\n", Percentile(pages, 0.5),
                Percentile(pages, 0.95), pages.empty() ? 0.0 : pages.back());
    std::printf("errors %lld\n", static_cast<long long>(errors.size()));
    for (const QString& error : errors.mid(0, 10))
        std::printf("  %s\n", qPrintable(error));
    std::printf("records at the end %lld, expected %lld: %s\n", static_cast<long long>(found),
                static_cast<long long>(expected), found == expected ? "none lost" : "LOST OR EXTRA RECORDS");
    return errors.isEmpty() && found == expected ? 0 : 1;
}
