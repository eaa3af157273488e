// Response choice and key relation: the service's selection over 40 response tables beside
// the same gathering with standard hash maps, and the kind-table relation test beside a
// standard map of groups to member sets.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/data/named_table.h"
#include "engine/world/world.h"
#include "events/definition_scopes.h"
#include "events/event_service.h"
#include "events/keyed_registries.h"
#include "events/response_handling.h"

namespace {

constexpr int32_t kTables = 40;
constexpr uint64_t kEvent = 0xe100;
constexpr int32_t kKindRecords = 128;

// Forty tables, each with an entry for the event and a few others, two candidates each.
struct Tables {
    // Keeps a table together with the slot arrays, entries and candidates it points to, so that
    // one allocation holds them all and they share a lifetime.
    struct One {
        ResponseTable table{};
        uint8_t used[8];
        uint64_t keys[8];
        void* entries[8];
        ResponseEntry entry[4];
        TypedValue candidates[2];
    };
    std::vector<std::unique_ptr<One>> tables;

    Tables() {
        EventService service;
        // The count is set back to zero so that the selection starts from these forty tables
        // alone.
        GetEventServiceGlobals()->tableCount = 0;
        GetEventServiceGlobals()->defaultSettings.priority = -1;
        for (int32_t t = 0; t < kTables; ++t) {
            auto one = std::make_unique<One>();
            one->table.key = 1 + t;
            NamedTable::Init(&one->table.entries, 8, one->used, one->keys, one->entries);
            // The candidate keys differ per table: table 0 offers 0xa000 and 0xb000, table 39
            // offers 0xa027 and 0xb027.
            one->candidates[0] = TypedValue::MakeKey(0xa000 + t);
            one->candidates[1] = TypedValue::MakeKey(0xb000 + t);
            // The four entries go under 0xe100 to 0xe103 and share one candidate array. The
            // benchmark asks for 0xe100, so each table holds one match and three other keys, in 8
            // slots.
            for (int32_t e = 0; e < 4; ++e) {
                one->entry[e] = {2, one->candidates, nullptr, nullptr, 0, 0, nullptr};
                NamedTable::Insert(&one->table.entries, kEvent + e, &one->entry[e]);
            }
            EventService::AddTable(&service, one->table.key, &one->table);
            // Moving the unique_ptr leaves the One at its address, so the pointers handed out
            // above stay valid even when the outer vector grows.
            tables.push_back(std::move(one));
        }
    }
};

void SelectResponseOverTables(benchmark::State& state) {
    // Static, because the library may call this function several times to settle on an iteration
    // count. The tables are then built and added once, and the storage behind them outlives each
    // call.
    static Tables tables;
    for (auto _ : state) {
        ResponseChoice choice;
        EventService::SelectResponse(&choice, kEvent, nullptr, false);
        benchmark::DoNotOptimize(choice.found);
    }
    // An item is one table, so the reported rate can be compared directly with the hash map
    // version.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTables);
}

void StdUnorderedMapSelect(benchmark::State& state) {
    std::vector<std::unordered_map<uint64_t, std::vector<uint64_t>>> maps(kTables);
    for (int32_t t = 0; t < kTables; ++t)
        for (int32_t e = 0; e < 4; ++e) maps[t][kEvent + e] = {0xa000u + t, 0xb000u + t};
    for (auto _ : state) {
        // The vector is new in each round, so its allocations and growth are part of the measured
        // time.
        std::vector<uint64_t> gathered;
        for (const auto& map : maps) {
            const auto it = map.find(kEvent);
            // Both candidates of a matching map are appended, which makes 80 values for the 40
            // maps.
            if (it != map.end()) gathered.insert(gathered.end(), it->second.begin(), it->second.end());
        }
        // The empty case is tested first because front() on an empty vector is undefined.
        benchmark::DoNotOptimize(gathered.empty() ? 0 : gathered.front());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTables);
}

// A kind table of 128 records in 16 groups of 8, filed for the content set in use.
struct Kinds {
    std::vector<FamilyB::KindRecord> records;
    KindTableVector vector{};
    std::vector<std::pair<uint64_t, uint64_t>> queries;

    Kinds() {
        // Integer division forms the groups: records 0 to 7 get group 0x100, records 8 to 15 get
        // 0x101, and record 127 gets 0x10f.
        for (int32_t i = 0; i < kKindRecords; ++i)
            records.push_back({"kind", 0x1000u + i, 0x100u + i / 8, 0, 0, 0.0f, nullptr});
        // The address of the records is taken after the last push_back, since growth would move
        // them and leave this pointer dangling.
        vector = {kKindRecords, records.data()};
        uint64_t set = 0;
        // The table is filed under the key of the content set current at this moment, so the key
        // is fetched before the registration.
        ContentSet::CurrentKey(&set);
        NameRegistry::RegisterInGroup(set, KindTable::kTableName, &vector);
        // The fixed seed gives both relation benchmarks the same 256 queries.
        std::mt19937_64 random(5);
        // Member and group are drawn independently. A member belongs to one of the 16 groups, so
        // about one query in 16 finds a relation and the rest measure the negative answer.
        for (int32_t i = 0; i < 256; ++i)
            queries.push_back({0x1000u + random() % kKindRecords, 0x100u + random() % (kKindRecords / 8)});
    }
};

void AreKeysRelatedOverKindTable(benchmark::State& state) {
    // Static, as the registry is given the address of a member of this object, which must remain
    // valid after the function returns.
    static Kinds kinds;
    for (auto _ : state) {
        int32_t related = 0;
        for (const auto& [member, group] : kinds.queries) related += AreKeysRelated(member, group) ? 1 : 0;
        benchmark::DoNotOptimize(related);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 256);
}

void StdUnorderedMapRelated(benchmark::State& state) {
    static Kinds kinds;
    std::unordered_map<uint64_t, std::unordered_set<uint64_t>> groups;
    // The index is built before the timed loop, so the figure covers lookups and leaves out the
    // cost of hashing the records into sets.
    for (const FamilyB::KindRecord& record : kinds.records) groups[record.groupKey].insert(record.memberKey);
    for (auto _ : state) {
        int32_t related = 0;
        for (const auto& [member, group] : kinds.queries) {
            const auto it = groups.find(group);
            // The whole && expression is the condition of the ?:, and its first half keeps an
            // unknown group from being dereferenced.
            related += it != groups.end() && it->second.count(member) != 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(related);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 256);
}

}  // namespace

BENCHMARK(SelectResponseOverTables);
BENCHMARK(StdUnorderedMapSelect);
BENCHMARK(AreKeysRelatedOverKindTable);
BENCHMARK(StdUnorderedMapRelated);

BENCHMARK_MAIN();
