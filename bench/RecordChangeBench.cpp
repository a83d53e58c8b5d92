// Changes that answer their inverses, and taking them back, on an attendance table of 1,000 and
// 10,000 records: a delete of every record (each kept in the recycle bin) and its undo, an insert
// of as many records and its undo. The anchor in the same run is the plain statement alone: one
// "delete from" or the inserts in one transaction, without reading anything back.

#include "DbSession.h"
#include "EmbeddedRecordStore.h"
#include "FileServices.h"
#include "RecordKinds.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString kAttendance = QStringLiteral("考勤管理");

QList<QVariantList> Absences(int count)
{
    QList<QVariantList> rows;
    // One key (学号 7 on one day) for all, so that one delete takes every record.
    for (int i = 0; i < count; ++i)
        rows << QVariantList {1 + i % 3,         QStringLiteral("学生七"), 7,
                              QDate(2015, 3, 9), QStringLiteral("病假"),   QStringLiteral("第 %1 条的原因").arg(i)};
    return rows;
}

QString NewDatabase(QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("default.mdb"));
    QFile::remove(path);
    FileServices::CreateBlankDatabase(path);
    DbSession session(path);
    (void)session.Run(FindRecordKind(kAttendance)->CreateStatement());
    return path;
}

void InsertPlain(const QString& path, const QList<QVariantList>& rows)
{
    DbSession session(path);
    (void)session.InTransaction([&]() -> Outcome {
        for (const QVariantList& row : rows) {
            if (Outcome inserted = session.Run(QStringLiteral("insert into [考勤管理] values (?, ?, ?, ?, ?, ?)"), row);
                !inserted)
                return inserted;
        }
        return {};
    });
}

void BM_DeleteEveryRecordAndTakeItBack(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = NewDatabase(dir);
    EmbeddedRecordStore records(path);
    (void)records.Insert(kAttendance, Absences(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        const Result<RecordChange> deleted = records.DeleteByKeyWithChange(kAttendance, {"7", "2015-3-9"}, "ADMIN");
        if (!deleted || !records.Apply(*deleted, RecordChange::Side::Before) || !records.EmptyRecycleBin())
            state.SkipWithError("the delete or its undo failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DeleteEveryRecordPlain(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = NewDatabase(dir);
    const QList<QVariantList> rows = Absences(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        InsertPlain(path, rows);
        state.ResumeTiming();
        DbSession session(path);
        if (!session.Run(QStringLiteral("delete from [考勤管理] where [学号] = ? and [日期] = ?"),
                         {7, QDate(2015, 3, 9)}))
            state.SkipWithError("the delete failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_InsertAndTakeItBack(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = NewDatabase(dir);
    EmbeddedRecordStore records(path);
    const QList<QVariantList> rows = Absences(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const Result<RecordChange> inserted = records.InsertWithChange(kAttendance, rows);
        if (!inserted || !records.Apply(*inserted, RecordChange::Side::Before))
            state.SkipWithError("the insert or its undo failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_InsertPlain(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = NewDatabase(dir);
    const QList<QVariantList> rows = Absences(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        InsertPlain(path, rows);
        state.PauseTiming();
        DbSession session(path);
        (void)session.Run(QStringLiteral("delete from [考勤管理]"));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_DeleteEveryRecordAndTakeItBack)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteEveryRecordPlain)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertAndTakeItBack)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertPlain)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
