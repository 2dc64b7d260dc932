// The herd object model's keyed collections on their own: filling and looking up collections
// of the sizes a herd holds (an animal's few calvings, its tens of recordings and events, the
// herd's tens of thousands of animals), keyed as the herd keys them (day numbers, a day and an
// item, ear tags). Every record read or merged goes through these look-ups, so their time per
// key is what a change to the collection's layout must keep.

#include "veyanimals/KeyedCollection.h"

#include <benchmark/benchmark.h>
#include <QString>
#include <memory>
#include <vector>

namespace {

using Items = veyanimals::KeyedCollection<int>;

// The keys of one collection: range(0) says which kind, range(1) how many.
std::vector<QString> keysOf(int kind, int count)
{
    std::vector<QString> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int day = 40000 + 7 * i;
        if (kind == 0)
            keys.push_back(QString::number(day));
        else if (kind == 1)
            keys.push_back(QStringLiteral("%1|%2").arg(day).arg(10 + i % 5, 10, 10, QLatin1Char('0')));
        else
            keys.push_back(QStringLiteral("UK%1").arg(100000 + 37 * i, 12, 10, QLatin1Char('0')));
    }
    return keys;
}

// Many collections of that size, as a herd holds them, so that look-ups miss the cache as they do.
constexpr int kKeysPerRun = 1 << 16;

int collectionsFor(int count)
{
    return std::max(1, kKeysPerRun / count);
}

void addArguments(benchmark::internal::Benchmark *bench)
{
    for (const int kind : {0, 1, 2})
        for (const int count : {3, 8, 30, 30000})
            bench->Args({kind, count});
}

void BM_Fill(benchmark::State &state)
{
    const auto keys = keysOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int collections = collectionsFor(static_cast<int>(keys.size()));
    for (auto _ : state) {
        std::vector<Items> all(static_cast<std::size_t>(collections));
        for (Items &items : all)
            for (const QString &key : keys)
                items.TryAdd(std::make_shared<int>(1), key);
        benchmark::DoNotOptimize(all.data());
    }
    state.SetItemsProcessed(state.iterations() * collections * static_cast<std::int64_t>(keys.size()));
}
BENCHMARK(BM_Fill)->Apply(addArguments)->Unit(benchmark::kMicrosecond);

// Each key found (ear tags in another letter case than filed), then one missing key per collection.
void BM_Find(benchmark::State &state)
{
    const auto keys = keysOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int collections = collectionsFor(static_cast<int>(keys.size()));
    std::vector<Items> all(static_cast<std::size_t>(collections));
    for (Items &items : all)
        for (const QString &key : keys)
            items.TryAdd(std::make_shared<int>(1), key);
    std::vector<QString> sought;
    for (const QString &key : keys)
        sought.push_back(state.range(0) == 2 ? key.toLower() : key);
    const QString missing = QStringLiteral("99999|0000000010");
    for (auto _ : state) {
        int found = 0;
        for (const Items &items : all) {
            for (const QString &key : sought)
                found += items.Find(key) != nullptr;
            found += items.Find(missing) != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * collections * static_cast<std::int64_t>(keys.size() + 1));
}
BENCHMARK(BM_Find)->Apply(addArguments)->Unit(benchmark::kMicrosecond);

// Enumerating every collection, as the commit walks each animal's records.
void BM_Enumerate(benchmark::State &state)
{
    const auto keys = keysOf(0, static_cast<int>(state.range(1)));
    const int collections = collectionsFor(static_cast<int>(keys.size()));
    std::vector<Items> all(static_cast<std::size_t>(collections));
    for (Items &items : all)
        for (const QString &key : keys)
            items.TryAdd(std::make_shared<int>(1), key);
    for (auto _ : state) {
        int sum = 0;
        for (const Items &items : all)
            for (const int item : items)
                sum += item;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * collections * static_cast<std::int64_t>(keys.size()));
}
BENCHMARK(BM_Enumerate)->Args({0, 3})->Args({0, 30})->Args({0, 30000})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
