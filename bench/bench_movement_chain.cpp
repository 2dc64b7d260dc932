// Times the movement chain rebuild of the whole herd (UpdateMovementsNew(0, 0, "")) on the
// generated 1,000-cow herd, beside a plain read of the same Movements and GroupMove rows, and
// reports the ratio of the two.

#include "GeneratedHerd.h"
#include "dao/Database.h"
#include "dao/RowReader.h"
#include "dao/Transaction.h"
#include "herd/MovementChain.h"
#include "herd/UpdateAnimalDaysForAnimal.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using bench::herd;

// Feed-day recalculation is another routine's cost.
class NoFeedDays : public herd::GroupFeedDays {
public:
    void UpdateAnimalDaysForAnimal(std::int32_t, const vb::Dictionary<> *) override {}
};

// One group move per entry, so that the group-move step has rows to walk.
void addGroupMoves(dao::Database &db)
{
    if (db.scalar(QStringLiteral("SELECT count(*) FROM GroupMove")).toLong() > 0)
        return;
    db.execute(QStringLiteral("INSERT INTO GroupMove (GPMLSID, GPMDate, GPMLDate, GPMPrimary, GPMSysDel, GPMGroup) "
                              "SELECT MoveLSID, DATEVALUE(MoveDate), '1961-01-01', 0, 0, 5 FROM Movements "
                              "WHERE MoveSubType = 'A'"));
}

long readAll(dao::Database &db, const QString &table)
{
    long values = 0;
    dao::RowReader rows(db, QStringLiteral("SELECT * FROM ") + table);
    while (rows.next())
        for (int c = 0; c < rows.columnCount(); ++c)
            values += rows.value(c).isNull() ? 0 : 1;
    return values;
}

void BM_UpdateMovementsNewWholeHerd(benchmark::State &state)
{
    dao::Database &db = herd().db();
    herd::setGroupFeedDays(std::make_shared<NoFeedDays>());
    addGroupMoves(db);
    using Clock = std::chrono::steady_clock;
    double rebuildSeconds = 0, readSeconds = 0;
    for (auto _ : state) {
        // Each round starts from the stored columns, so every round writes what the first one does.
        dao::Transaction round(db);
        const auto start = Clock::now();
        herd::UpdateMovementsNew(0, 0, QString());
        const auto rebuilt = Clock::now();
        benchmark::DoNotOptimize(readAll(db, QStringLiteral("Movements")) + readAll(db, QStringLiteral("GroupMove")));
        const auto read = Clock::now();
        round.rollback();
        const double rebuild = std::chrono::duration<double>(rebuilt - start).count();
        rebuildSeconds += rebuild;
        readSeconds += std::chrono::duration<double>(read - rebuilt).count();
        state.SetIterationTime(rebuild);
    }
    state.counters["movements"] = static_cast<double>(db.scalar(QStringLiteral("SELECT count(*) FROM Movements")).toLong());
    state.counters["plain_read_ms"] = 1000 * readSeconds / static_cast<double>(state.iterations());
    state.counters["ratio_to_plain_read"] = readSeconds > 0 ? rebuildSeconds / readSeconds : 0;
    herd::setGroupFeedDays(nullptr);
}
BENCHMARK(BM_UpdateMovementsNewWholeHerd)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
