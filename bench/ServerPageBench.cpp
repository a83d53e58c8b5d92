// A page of 考勤管理 among 100,000 records, as the grid asks for it: the first, the middle and
// the last page in stored order, the middle page sorted by 姓名, and a quick search by pinyin
// initials and by a part of a text. On the school server over loopback (a teacher's own login,
// with row-level security) beside the same store calls on the embedded engine's file.
//
// The server is one that scripts/school-server.sh started; LUMORA_BENCH_SERVER names its folder.
// A database of its own is made for the run and dropped afterwards.

#include "DbSession.h"
#include "EmbeddedRecordStore.h"
#include "FileServices.h"
#include "RecordKinds.h"
#include "ServerAdministration.h"
#include "ServerConnection.h"
#include "ServerDataSource.h"
#include "ServerSchema.h"
#include "ServerStatement.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRecords = 100000;
constexpr int kRowsPerPage = 50;
const QString kAttendance = QStringLiteral("考勤管理");
const QString kSemester = QStringLiteral("基准学期");
const QString kPassword = QStringLiteral("Kennwort-1");
const QStringList kNames
    = QStringLiteral("张三 李四 王五 赵六 钱七 孙八 周九 吴十 郑一 冯二 陈明 褚亮 卫国 蒋华 沈阳 韩梅 杨光 朱红 秦岭 "
                     "尤佳 许诺 何平 吕方 施展 张梓轩 曾小明 孔亮 曹操 严宽 华山 金鑫 魏巍 陶然 姜维 戚继 谢安 邹忌 "
                     "喻言 柏林 水清")
          .split(u' ');

QList<QVariantList> Records()
{
    QList<QVariantList> rows;
    rows.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        rows << QVariantList {1 + i % 12,
                              kNames[i % kNames.size()],
                              i,
                              QDate(2015, 3, 1).addDays(i % 120),
                              QStringLiteral("迟到"),
                              QStringLiteral("家里有事")};
    }
    return rows;
}

// The school database and the embedded file, both holding the same records, made once.
class Fixture
{
public:
    Fixture() { m_error = Build().toStdString(); }

    // The reason when the records could not be made.
    QString Build()
    {
        const QString folder = qEnvironmentVariable("LUMORA_BENCH_SERVER");
        if (folder.isEmpty()) {
            return QStringLiteral("LUMORA_BENCH_SERVER names no folder (scripts/school-server.sh start FOLDER)");
        }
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
        if (!ServerSchema::Upgrade(*school) || !AddSemester(*school, kSemester))
            return school->LastErrorText();
        for (int classNumber = 1; classNumber <= 12; ++classNumber) {
            if (!AddClass(*school, kSemester, classNumber, QStringLiteral("高一")))
                return school->LastErrorText();
        }
        if (!CreateAccount(*school, QStringLiteral("管理员"), QStringLiteral("校长"), kPassword, {}))
            return school->LastErrorText();
        auto login = ServerConnection::Open(m_address, QStringLiteral("校长"), kPassword, error);
        if (!login)
            return error.message;
        m_source = std::make_unique<ServerDataSource>(std::move(login), m_address);
        m_server = m_source->Records({kSemester, {}, {}});
        const QList<QVariantList> records = Records();
        if (const Outcome inserted = m_server->Insert(kAttendance, records); !inserted)
            return inserted.Error();
        if (!school->Execute(QStringLiteral("VACUUM ANALYZE lumora.\"考勤管理\"")))
            return school->LastErrorText();

        const QString path = m_dir.filePath(QStringLiteral("default.mdb"));
        FileServices::CreateBlankDatabase(path);
        {
            DbSession session(path);
            if (const Outcome created = session.Run(FindRecordKind(kAttendance)->CreateStatement()); !created)
                return created.Error();
        }
        m_embedded = std::make_unique<EmbeddedRecordStore>(path);
        if (const Outcome inserted = m_embedded->Insert(kAttendance, records); !inserted)
            return inserted.Error();
        return {};
    }

    ~Fixture()
    {
        m_server.reset();
        m_source.reset();
        if (m_made) {
            (void)m_postgres->Execute(
                QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(QuoteIdentifier(m_address.database)));
            for (const char* role : {".校长", ".owner", ".teacher"})
                (void)m_postgres->Execute(QStringLiteral("DROP ROLE IF EXISTS ")
                                          + QuoteIdentifier(m_address.database + QString::fromUtf8(role)));
        }
    }

    static Fixture& Get()
    {
        static Fixture fixture;
        return fixture;
    }

    RecordStore* Store(bool server) { return server ? m_server.get() : m_embedded.get(); }
    const std::string& Error() const { return m_error; }

private:
    ServerAddress m_address;
    std::unique_ptr<ServerConnection> m_postgres;
    bool m_made = false;
    std::unique_ptr<ServerDataSource> m_source;
    std::unique_ptr<RecordStore> m_server;
    QTemporaryDir m_dir;
    std::unique_ptr<RecordStore> m_embedded;
    std::string m_error;
};

enum Engine : int64_t
{
    kEmbedded,
    kServer,
};

void Pages(benchmark::State& state, int page, const RecordQuery& query)
{
    Fixture& fixture = Fixture::Get();
    if (!fixture.Error().empty()) {
        state.SkipWithError(fixture.Error().c_str());
        return;
    }
    RecordStore* store = fixture.Store(state.range(0) == kServer);
    for (auto _ : state) {
        const Result<RecordPage> answer = store->Page({kAttendance, query, page, kRowsPerPage});
        if (!answer) {
            state.SkipWithError(answer.Error().toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(answer->rows.size());
    }
    state.SetLabel(state.range(0) == kServer ? "school server" : "embedded");
}

void FirstPage(benchmark::State& state)
{
    Pages(state, 1, {});
}

void MiddlePage(benchmark::State& state)
{
    Pages(state, kRecords / kRowsPerPage / 2, {});
}

void LastPage(benchmark::State& state)
{
    Pages(state, kRecords / kRowsPerPage, {});
}

void SortedMiddlePage(benchmark::State& state)
{
    RecordQuery query;
    query.order = RecordQuery::Order {QStringLiteral("姓名"), false};
    Pages(state, kRecords / kRowsPerPage / 2, query);
}

// Initials that find 张三, 张梓轩 and 曾小明's ICU reading aside: every 40th record or so.
void QuickSearchByPinyin(benchmark::State& state)
{
    RecordQuery query;
    query.quickText = QStringLiteral("zs");
    Pages(state, 1, query);
}

void QuickSearchByText(benchmark::State& state)
{
    RecordQuery query;
    query.quickText = QStringLiteral("家里");
    Pages(state, 1, query);
}

} // namespace

BENCHMARK(FirstPage)->Arg(kEmbedded)->Arg(kServer)->Unit(benchmark::kMillisecond);
BENCHMARK(MiddlePage)->Arg(kEmbedded)->Arg(kServer)->Unit(benchmark::kMillisecond);
BENCHMARK(LastPage)->Arg(kEmbedded)->Arg(kServer)->Unit(benchmark::kMillisecond);
BENCHMARK(SortedMiddlePage)->Arg(kEmbedded)->Arg(kServer)->Unit(benchmark::kMillisecond);
BENCHMARK(QuickSearchByPinyin)->Arg(kEmbedded)->Arg(kServer)->Unit(benchmark::kMillisecond);
BENCHMARK(QuickSearchByText)->Arg(kEmbedded)->Arg(kServer)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
