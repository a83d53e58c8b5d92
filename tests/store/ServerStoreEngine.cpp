/*
 * A test engine whose stores sit on a PostgreSQL test school. NewSemester and NewPermissions share
 * the one ServerSchool::Shared() school: each makes a fresh semester there and keeps the school's
 * data source in m_sources, because the returned stores come from that source. NewCatalog and
 * NewAccounts each start a school of their own and build on a ServerLink over its technician
 * connection. Order matters. StatisticsOfLastSemester reads the semester named by the latest
 * NewSemester, and KeepsOnlyTheStoredForm asks the school added last. Every New call returns
 * nullptr when its school is not ready.
 */
#include "PermissionTable.h"
#include "ServerAccountStore.h"
#include "ServerLink.h"
#include "ServerSchool.h"
#include "ServerSemesterCatalog.h"
#include "StoreEngine.h"

namespace {

class ServerStoreEngine : public StoreEngine
{
public:
    // The semester's name is kept in m_lastSemester so that StatisticsOfLastSemester can sum this
    // very semester later.
    std::unique_ptr<RecordStore> NewSemester() override
    {
        ServerSchool& school = ServerSchool::Shared();
        if (!school.IsReady())
            return nullptr;
        m_lastSemester = school.NewSemester();
        m_sources.push_back(school.Source());
        // A null source is still pushed, so m_sources holds one entry per call that passed the
        // readiness check; the conditional turns a null source into a null store.
        return m_sources.back() ? m_sources.back()->Records({m_lastSemester, {}, {}}) : nullptr;
    }

    std::unique_ptr<StatisticsStore> StatisticsOfLastSemester() override
    {
        // Takes the latest source, which after a later NewPermissions call is that call's, and
        // always asks it about the semester kept by NewSemester.
        return m_sources.back()->Statistics({m_lastSemester, {}, {}});
    }

    std::unique_ptr<PermissionStore> NewPermissions(const QString& group) override
    {
        ServerSchool& school = ServerSchool::Shared();
        if (!school.IsReady())
            return nullptr;
        const QString semester = school.NewSemester();
        // The cross join of the two unnested arrays inserts one 允许 row per pair of action and
        // protected kind for the group, in the semester whose 学期名称 is $1. For example, 3 actions
        // and 2 kinds give 6 rows.
        EXPECT_TRUE(school.Superuser().Execute(
            QStringLiteral("INSERT INTO lumora.permissions (semester_id, group_name, action, kind, value) "
                           "SELECT s.id, $2, a, k, '允许' FROM lumora.semesters s, unnest($3::text[]) a, "
                           "unnest($4::text[]) k WHERE s.学期名称 = $1"),
            {semester, group, ArrayOf(PermissionTable::Actions()), ArrayOf(PermissionTable::ProtectedKinds())}))
            << school.Superuser().LastErrorText().toStdString();
        m_sources.push_back(school.Source());
        return m_sources.back() ? m_sources.back()->Permissions({semester, {}, {}}) : nullptr;
    }

    std::unique_ptr<SemesterCatalog> NewCatalog() override
    {
        // A school per call, so every catalog starts without semesters; the school stays in
        // m_schools for the engine's life.
        m_schools.push_back(std::make_unique<ServerSchool>());
        if (!m_schools.back()->IsReady())
            return nullptr;
        // The catalog is given the link by reference, so the link is kept in m_links rather than
        // on the stack.
        m_links.push_back(std::make_unique<ServerLink>(m_schools.back()->Technician()));
        return std::make_unique<ServerSemesterCatalog>(*m_links.back());
    }

    std::unique_ptr<AccountStore> NewAccounts() override
    {
        m_schools.push_back(std::make_unique<ServerSchool>(false));
        if (!m_schools.back()->IsReady())
            return nullptr;
        // The technician's connection: the school's administrator would be an account listed too.
        m_links.push_back(std::make_unique<ServerLink>(m_schools.back()->Technician()));
        // The account store gets the school's address besides the link.
        return std::make_unique<ServerAccountStore>(*m_links.back(), m_schools.back()->Address());
    }

private:
    bool KeepsOnlyTheStoredForm(const QString& account) override
    {
        // The latest school in m_schools, so this must follow the NewAccounts call whose account
        // is asked about.
        ServerConnection& superuser = m_schools.back()->Superuser();
        ServerRows rows;
        EXPECT_TRUE(superuser.Execute(QStringLiteral("SELECT rolpassword LIKE 'SCRAM-SHA-256$%' FROM pg_authid "
                                                     "WHERE rolname = lumora.role_name($1)"),
                                      {account}, &rows))
            << superuser.LastErrorText().toStdString();
        // True when pg_authid holds the role's password as a SCRAM-SHA-256 verifier, the role name
        // being mapped from the account by lumora.role_name.
        return rows.Value(0, 0).toBool();
    }

    // Writes a PostgreSQL array literal from the texts, for the ::text[] casts. For example, {"x",
    // "y"} gives "{x,y}".
    static QString ArrayOf(const QStringList& texts) { return u'{' + texts.join(u',') + u'}'; }

    // The schools go after the data sources on their connections.
    std::vector<std::unique_ptr<ServerSchool>> m_schools;
    // Filled by NewSemester and NewPermissions; the stores they return are made by these sources.
    std::vector<std::unique_ptr<ServerDataSource>> m_sources;
    std::vector<std::unique_ptr<ServerLink>> m_links;
    // Set only by NewSemester.
    QString m_lastSemester;
};

} // namespace

// The factory listed as "Server" in Engines(); nothing touches a school before the first New call.
std::unique_ptr<StoreEngine> MakeServerEngine()
{
    return std::make_unique<ServerStoreEngine>();
}
