#pragma once

#include "AccountStore.h"
#include "PermissionStore.h"
#include "RecordStore.h"
#include "SemesterCatalog.h"
#include "StatisticsStore.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// One engine's stores for the tests that hold on both: each made fresh and empty through the
// engine's own means (database files on the embedded engine; a school database on the test server
// started by scripts/school-server.sh, whose folder LUMORA_TEST_SERVER names).
class StoreEngine
{
public:
    virtual ~StoreEngine() = default;

    // The records of a new semester without records, in which every kind has its table and classes
    // 1 to 9 may hold records; an administrator's.
    virtual std::unique_ptr<RecordStore> NewSemester() = 0;
    // The sums of the records of the last NewSemester().
    virtual std::unique_ptr<StatisticsStore> StatisticsOfLastSemester() = 0;
    // The rights of a new semester in which the group has a table that allows everything.
    virtual std::unique_ptr<PermissionStore> NewPermissions(const QString& group) = 0;
    // The semesters of a school without any, as an administrator.
    virtual std::unique_ptr<SemesterCatalog> NewCatalog() = 0;
    // The accounts of a school without any, as an administrator.
    virtual std::unique_ptr<AccountStore> NewAccounts() = 0;
    // Whether the account of the last NewAccounts() has its password kept in a stored (one-way)
    // form only: Argon2id in user.mdb, the SCRAM verifier on the server.
    virtual bool KeepsOnlyTheStoredForm(const QString& account) = 0;
};

struct EngineParameter
{
    const char* name;
    std::function<std::unique_ptr<StoreEngine>()> make;
};

inline std::ostream& operator<<(std::ostream& out, const EngineParameter& engine)
{
    return out << engine.name;
}

std::unique_ptr<StoreEngine> MakeEmbeddedEngine();
std::unique_ptr<StoreEngine> MakeServerEngine();

// Every engine, for INSTANTIATE_TEST_SUITE_P(..., ::testing::ValuesIn(Engines()), EngineName).
inline std::vector<EngineParameter> Engines()
{
    return {{"Embedded", MakeEmbeddedEngine}, {"Server", MakeServerEngine}};
}

inline std::string EngineName(const ::testing::TestParamInfo<EngineParameter>& info)
{
    return info.param.name;
}
