// A page of 考勤管理 among 1,000,000 records on the school server over loopback, as the grid asks
// for it: the first, the middle and the last page in stored order, the page after the middle one
// read on from its boundary, the middle page sorted by 姓名 and the page after it, and a quick
// search by a part of a text and by pinyin initials. Each through the store as a teacher (own
// login, row-level security) and beside it, on a second login of the same teacher, the very
// statements the store sent (caught on its connection) run through libpq alone: the store's
// time over that one is what the store adds.
//
// The server is one that scripts/school-server.sh started; LUMORA_BENCH_SERVER names its folder.
// A database of its own is made for the run (loading the records takes a minute) and dropped
// afterwards.

#include "RecordKinds.h"
#include "ServerAdministration.h"
#include "ServerConnection.h"
#include "ServerDataSource.h"
#include "ServerSchema.h"
#include "ServerStatement.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRecords = 1000000;
constexpr int kRowsPerPage = 50;
constexpr int kMiddlePage = kRecords / kRowsPerPage / 2;
const QString kAttendance = QStringLiteral("考勤管理");
const QString kSemester = QStringLiteral("基准学期");
const QString kTeacher = QStringLiteral("班主任甲");
const QString kPassword = QStringLiteral("Kennwort-1");
const QStringList kNames
    = QStringLiteral("张三 李四 王五 赵六 钱七 孙八 周九 吴十 郑一 冯二 陈明 褚亮 卫国 蒋华 沈阳 韩梅 杨光 朱红 秦岭 "
                     "尤佳 许诺 何平 吕方 施展 张梓轩 曾小明 孔亮 曹操 严宽 华山 金鑫 魏巍 陶然 姜维 戚继 谢安 邹忌 "
                     "喻言 柏林 水清")
          .split(u' ');

struct Statement
{
    QString text;
    QVariantList values;
};

// The school database with its records, the teacher's store on one login and a plain connection
// on another, made once.
class Fixture
{
public:
    Fixture() { m_error = Build().toStdString(); }

    // The reason when the records could not be made.
    QString Build()
    {
        // Absolute: the technician's connection goes through the socket in the folder.
        const QString folder = QDir(qEnvironmentVariable("LUMORA_BENCH_SERVER")).absolutePath();
        if (qEnvironmentVariableIsEmpty("LUMORA_BENCH_SERVER"))
            return QStringLiteral("LUMORA_BENCH_SERVER names no folder (scripts/school-server.sh start FOLDER)");
        QSettings settings(folder + QStringLiteral("/server.ini"), QSettings::IniFormat);
        m_address = ServerAddress::Read(settings);
        m_address.database = QStringLiteral("bench_%1").arg(QCoreApplication::applicationPid());
        const QString superuser
            = QStringLiteral("host='%1' port=%2 user=postgres dbname='%3'").arg(folder).arg(m_address.port);
        ServerError error;
        m_postgres = ServerConnection::OpenWith(superuser.arg(QStringLiteral("postgres")), error);
        if (!m_postgres
            || !m_postgres->Execute(QStringLiteral("CREATE DATABASE ") + QuoteIdentifier(m_address.database)))
            return m_postgres ? m_postgres->LastErrorText() : error.message;
        m_made = true;
        auto school = ServerConnection::OpenWith(superuser.arg(m_address.database), error);
        if (!school)
            return error.message;
        using namespace ServerAdministration;
        if (!ServerSchema::Upgrade(*school) || !AddSemester(*school, kSemester)
            || !CreateAccount(*school, QStringLiteral("班主任"), kTeacher, kPassword, {}))
            return school->LastErrorText();
        for (int classNumber = 1; classNumber <= 12; ++classNumber) {
            if (!AddClass(*school, kSemester, classNumber, QStringLiteral("高一"))
                || !AssignClass(*school, kTeacher, kSemester, classNumber))
                return school->LastErrorText();
        }
        // In one statement on the server, without the change trigger (which stamps each row as
        // its first version by the account, what the columns' defaults say too).
        if (!school->Execute(QStringLiteral("BEGIN"))
            || !school->Execute(QStringLiteral("SET LOCAL session_replication_role = replica"))
            || !school->Execute(
                QStringLiteral("INSERT INTO lumora.\"考勤管理\" (semester_id, \"班级\", \"姓名\", \"学号\", \"日期\", "
                               "\"状态\", \"原因\") SELECT s.id, 1 + i % 12, ($1::text[])[1 + i % $2], i, "
                               "date '2015-03-01' + i % 120, '迟到', '家里有事' FROM generate_series(0, $3 - 1) i, "
                               "lumora.semesters s WHERE s.\"学期名称\" = $4"),
                {u'{' + kNames.join(u',') + u'}', kNames.size(), kRecords, kSemester})
            || !school->Execute(QStringLiteral("COMMIT"))
            || !school->Execute(QStringLiteral("VACUUM ANALYZE lumora.\"考勤管理\"")))
            return school->LastErrorText();

        auto login = ServerConnection::Open(m_address, kTeacher, kPassword, error);
        m_plain = ServerConnection::Open(m_address, kTeacher, kPassword, error);
        if (!login || !m_plain)
            return error.message;
        m_storeConnection = login.get();
        m_source = std::make_unique<ServerDataSource>(std::move(login), m_address);
        m_store = m_source->Records({kSemester, {}, {}});
        return {};
    }

    ~Fixture()
    {
        m_store.reset();
        m_source.reset();
        m_plain.reset();
        if (m_made) {
            (void)m_postgres->Execute(
                QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(QuoteIdentifier(m_address.database)));
            for (const QString& role : {QStringLiteral(".owner"), QStringLiteral(".teacher"), u'.' + kTeacher})
                (void)m_postgres->Execute(QStringLiteral("DROP ROLE IF EXISTS ")
                                          + QuoteIdentifier(m_address.database + role));
        }
    }

    static Fixture& Get()
    {
        static Fixture fixture;
        return fixture;
    }

    RecordStore& Store() { return *m_store; }
    ServerConnection& Plain() { return *m_plain; }
    const std::string& Error() const { return m_error; }

    // The statements one page request sends, caught on the store's connection.
    QList<Statement> StatementsOf(const PageRequest& request, QString& error)
    {
        QList<Statement> sent;
        m_storeConnection->SetStatementLog([&](const QString& text, const QVariantList& values) {
            sent << Statement {text, values};
        });
        const Result<RecordPage> page = m_store->Page(request);
        m_storeConnection->SetStatementLog({});
        if (!page)
            error = page.Error();
        return sent;
    }

private:
    ServerAddress m_address;
    std::unique_ptr<ServerConnection> m_postgres;
    bool m_made = false;
    ServerConnection* m_storeConnection = nullptr;
    std::unique_ptr<ServerDataSource> m_source;
    std::unique_ptr<RecordStore> m_store;
    std::unique_ptr<ServerConnection> m_plain;
    std::string m_error;
};

enum Side : int64_t
{
    kStore,
    kLibpq,
};

// The page asked for; shownPage, when not 0, is the page shown before it, whose boundary goes
// with the request.
void Pages(benchmark::State& state, int page, const RecordQuery& query, int shownPage = 0)
{
    Fixture& fixture = Fixture::Get();
    if (!fixture.Error().empty()) {
        state.SkipWithError(fixture.Error().c_str());
        return;
    }
    PageRequest request {kAttendance, query, page, kRowsPerPage};
    if (shownPage > 0) {
        const Result<RecordPage> shown = fixture.Store().Page({kAttendance, query, shownPage, kRowsPerPage});
        if (!shown || !shown->boundary) {
            state.SkipWithError(shown ? "no boundary" : shown.Error().toStdString().c_str());
            return;
        }
        request.shown = shown->boundary;
    }
    // Once before measuring: the store finds its semester on its first call.
    QString error;
    const QList<Statement> sent = fixture.StatementsOf(request, error);
    if (!error.isEmpty()) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    if (state.range(0) == kStore) {
        for (auto _ : state) {
            const Result<RecordPage> answer = fixture.Store().Page(request);
            if (!answer) {
                state.SkipWithError(answer.Error().toStdString().c_str());
                return;
            }
            benchmark::DoNotOptimize(answer->rows.size());
        }
        state.SetLabel("store");
    } else {
        for (auto _ : state) {
            for (const Statement& statement : sent) {
                ServerRows rows;
                if (!fixture.Plain().Execute(statement.text, statement.values, &rows)) {
                    state.SkipWithError(fixture.Plain().LastErrorText().toStdString().c_str());
                    return;
                }
                benchmark::DoNotOptimize(rows.RowCount());
            }
        }
        state.SetLabel(QStringLiteral("libpq, %1 statements").arg(sent.size()).toStdString());
    }
}

RecordQuery SortedByName()
{
    RecordQuery query;
    query.order = RecordQuery::Order {QStringLiteral("姓名"), false};
    return query;
}

void FirstPage(benchmark::State& state)
{
    Pages(state, 1, {});
}

void MiddlePage(benchmark::State& state)
{
    Pages(state, kMiddlePage, {});
}

void LastPage(benchmark::State& state)
{
    Pages(state, kRecords / kRowsPerPage, {});
}

void NextPageFromBoundary(benchmark::State& state)
{
    Pages(state, kMiddlePage + 1, {}, kMiddlePage);
}

void SortedMiddlePage(benchmark::State& state)
{
    Pages(state, kMiddlePage, SortedByName());
}

void SortedNextPageFromBoundary(benchmark::State& state)
{
    Pages(state, kMiddlePage + 1, SortedByName(), kMiddlePage);
}

// Initials that find 张三, 张梓轩 and 曾小明's ICU reading aside: every 40th record or so.
void QuickSearchByPinyin(benchmark::State& state)
{
    RecordQuery query;
    query.quickText = QStringLiteral("zs");
    Pages(state, 1, query);
}

// Every record holds the text: the count goes through all of them.
void QuickSearchByText(benchmark::State& state)
{
    RecordQuery query;
    query.quickText = QStringLiteral("家里");
    Pages(state, 1, query);
}

} // namespace

BENCHMARK(FirstPage)->Arg(kStore)->Arg(kLibpq)->Unit(benchmark::kMillisecond);
BENCHMARK(MiddlePage)->Arg(kStore)->Arg(kLibpq)->Unit(benchmark::kMillisecond);
BENCHMARK(LastPage)->Arg(kStore)->Arg(kLibpq)->Unit(benchmark::kMillisecond);
BENCHMARK(NextPageFromBoundary)->Arg(kStore)->Arg(kLibpq)->Unit(benchmark::kMillisecond);
BENCHMARK(SortedMiddlePage)->Arg(kStore)->Arg(kLibpq)->Unit(benchmark::kMillisecond);
BENCHMARK(SortedNextPageFromBoundary)->Arg(kStore)->Arg(kLibpq)->Unit(benchmark::kMillisecond);
BENCHMARK(QuickSearchByPinyin)->Arg(kStore)->Arg(kLibpq)->Unit(benchmark::kMillisecond);
BENCHMARK(QuickSearchByText)->Arg(kStore)->Arg(kLibpq)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
