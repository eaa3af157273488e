/*
 * Builds a table of collectable values in rows, keeps one mark bit per item, and reports changes
 * of the marks as statistics. Source lists come from start-up data through AddFromData, which
 * registers them by key; Build then looks them up in the name registry and copies their values
 * into the table's own storage. So the lists and the record catalog have to be in place before
 * Build, while a finished table no longer needs them. SetMark is the one place where single marks
 * change, and it keeps the item and completion statistics in step when asked to notify.
 */
#include "entities/types/collection_table.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "engine/core/services.h"
#include "engine/data/data_loader.h"
#include "engine/data/record_catalog.h"
#include "engine/memory/memory.h"
#include "engine/platform/stats_service.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"

namespace {

constexpr int32_t kStatsServiceId = 9;
constexpr HeapTag kTableHeap{40, 0};

CollectionTable* g_table = nullptr;

struct AtomicCounts {
    std::atomic<int32_t> builds;
    std::atomic<int32_t> rowItems[CollectionTable::kRowCount];
    std::atomic<int32_t> marksSet, marksCleared, statisticsSent;
};
AtomicCounts g_counts;

std::string DescribeCollection() {
    const CollectionCounts c = GetCollectionCounts();
    if (c.builds == 0) return "";
    std::string line = std::to_string(c.builds) + " builds; items by row";
    for (int32_t row = 0; row < CollectionTable::kRowCount; ++row)
        line += " " + std::to_string(c.rowItems[row]);
    return line + "; " + std::to_string(c.marksSet) + " marks set, " + std::to_string(c.marksCleared) +
           " cleared, " + std::to_string(c.statisticsSent) + " statistics sent";
}

const RunSummary::Registration kCollectionSummary{"collection table", &DescribeCollection};

bool ValidRow(int32_t row) {
    return row >= 0 && row < CollectionTable::kRowCount;
}

// The limit is the row's item count, not its storage size, so SetMark cannot set a bit past the
// last item. MarkedCount relies on that when it is compared with the count.
bool ValidItem(const CollectionTable* table, int32_t row, int32_t index) {
    return table != nullptr && ValidRow(row) && index >= 0 && index < table->rows[row].count;
}

// Item 70, for example, is bit 6 of word 1.
bool TestBit(const uint64_t* words, int32_t i) {
    return ((words[i / 64] >> (i % 64)) & 1u) != 0;
}

int32_t MarkedCount(const CollectionRow& row) {
    // An empty row has no last index to count up to, so it answers 0 directly.
    return row.count > 0 ? CountBitsInRange(row.marks, 0, row.count - 1) : 0;
}

// The counter goes up whether or not a statistics service is present, so it tells how many changes
// were asked for.
void AddStatistic(int32_t delta, uint64_t key) {
    if (auto* stats = ServiceLocator::GetAs<StatsService>(kStatsServiceId))
        StatsService::Add(stats, delta, key, 0);
    g_counts.statisticsSent.fetch_add(1, std::memory_order_relaxed);
}

void SetStatistic(int32_t value, uint64_t key) {
    if (auto* stats = ServiceLocator::GetAs<StatsService>(kStatsServiceId))
        StatsService::SetInt(stats, key, value);
    g_counts.statisticsSent.fetch_add(1, std::memory_order_relaxed);
}

// Collects items into a row's storage; the marks hold 128 bits, so a longer source keeps its
// first 128 and says so once.
struct RowFill {
    CollectionItem* items;
    int32_t count = 0;
    bool dropped = false;

    bool Holds(uint64_t value) const {
        for (int32_t i = 0; i < count; ++i)
            if (items[i].value == value) return true;
        return false;
    }
    void Add(uint64_t value, int32_t tag) {
        // The item is left out but the flag stays set, so FinishRow can log once for the whole row
        // instead of once per item.
        if (count >= CollectionTable::kMaxItems) {
            dropped = true;
            return;
        }
        items[count++] = CollectionItem{value, tag};
    }
    void AddOnce(uint64_t value) {
        // The search comes first, so a repeated value that reaches a full row is not taken for a
        // dropped one.
        if (!Holds(value)) Add(value, 0);
    }
};

void FinishRow(CollectionTable* table, int32_t row, const RowFill& fill, uint64_t itemStat,
               uint64_t completeStat) {
    if (fill.dropped)
        LogToChannel(1, "collection table: row %d has more than %d items; the first %d are kept", row,
                     CollectionTable::kMaxItems, CollectionTable::kMaxItems);
    CollectionRow& r = table->rows[row];
    r.count = fill.count;
    // The row points into the same table's storage, so a byte copy of the table would still refer
    // to the original's items.
    r.items = table->storage[row];
    r.itemStat = itemStat;
    r.completeStat = completeStat;
    g_counts.rowItems[row].store(fill.count, std::memory_order_relaxed);
}

void BuildRow0(CollectionTable* table) {
    RowFill fill{table->storage[0]};
    // A list that is not registered still leads to FinishRow, so row 0 then ends up empty but with
    // its statistic keys set. Repeated values in the list are stored once.
    if (const auto* list =
            static_cast<const CollectionValueList*>(NameRegistry::Get(CollectionTable::kRow0List)))
        for (int32_t i = 0; i < list->count; ++i) fill.AddOnce(list->values[i]);
    FinishRow(table, 0, fill, 0xae6c798473fc21e9, 0x20bbacdf8c7ecb57);
}

// The owned lists the start-up data gave, by key.
struct OwnedList {
    std::vector<uint64_t> values;
    std::vector<CollectionTaggedEntry> entries;
    CollectionValueList valueList{};
    CollectionTaggedList taggedList{};
};

struct Sources {
    std::mutex lock;
    std::map<uint64_t, OwnedList> lists;
};

Sources& TheSources() {
    // Allocated once and not freed, so list pointers held by the name registry stay valid while
    // statics are destroyed at exit.
    static auto* sources = new Sources;
    return *sources;
}

// Accepts a key written as text or as a whole number. For any other kind, or no value, it returns
// false and leaves the output alone.
bool ReadValue(const PropertyValue* value, uint64_t* out) {
    if (value == nullptr) return false;
    if (value->kind == PropertyKind::kText) {
        *out = WorldBuild::ParseKeyText(value->text.c_str());
        return true;
    }
    if (value->kind == PropertyKind::kInt) {
        *out = static_cast<uint64_t>(value->intValue);
        return true;
    }
    return false;
}

}  // namespace

// Counts the set bits from first to last, both included, one word at a time. For 3 to 70, word 0
// is masked to bits 3 to 63 and word 1 to bits 0 to 6, 68 bits in all. Both bounds must be
// non-negative and lie within the words given.
int32_t CountBitsInRange(const uint64_t* words, int32_t first, int32_t last) {
    int32_t count = 0;
    for (int32_t word = first / 64; word <= last / 64; ++word) {
        const int32_t low = word == first / 64 ? first % 64 : 0;
        const int32_t high = word == last / 64 ? last % 64 : 63;
        // A full word needs its own case, because shifting a 64-bit one by 64 is undefined.
        const uint64_t span =
            high - low == 63 ? ~uint64_t{0} : ((uint64_t{1} << (high - low + 1)) - 1) << low;
        count += std::popcount(words[word] & span);
    }
    return count;
}

void CollectionTable::Build(CollectionTable* table) {
    if (table == nullptr) return;
    BuildRow0(table);
    BuildRow2(table);
    BuildRow3(table);
    BuildRow4(table);
    // A mark belongs to an index, not to a value. After a rebuild the same index may hold another
    // item, so old marks are dropped; no statistic is sent for this.
    for (CollectionRow& row : table->rows) row.marks[0] = row.marks[1] = 0;
    g_counts.builds.fetch_add(1, std::memory_order_relaxed);
}

void CollectionTable::BuildRow2(CollectionTable* table) {
    const auto* list = static_cast<const CollectionValueList*>(NameRegistry::Get(kRow2List));
    // Without a list the row is left as it was, including items from an earlier build.
    if (table == nullptr || list == nullptr) return;
    RowFill fill{table->storage[2]};
    // Repeats are kept here, so each item has the same index as in the source list. FindItem
    // returns the first of several equal values.
    for (int32_t i = 0; i < list->count; ++i) fill.Add(list->values[i], 0);
    FinishRow(table, 2, fill, 0xaf4ba1045cad24b3, 0x876c559b7aa26481);
}

void CollectionTable::BuildRow3(CollectionTable* table) {
    // The registry hands back an untyped pointer, so what is registered under this key must be a
    // tagged list, which AddFromData makes from "entries"; rows 0 and 2 need one made from
    // "values".
    const auto* list = static_cast<const CollectionTaggedList*>(NameRegistry::Get(kRow3List));
    if (table == nullptr || list == nullptr) return;
    RowFill fill{table->storage[3]};
    for (int32_t i = 0; i < list->count; ++i) fill.Add(list->entries[i].value, list->entries[i].tag);
    FinishRow(table, 3, fill, 0xd12a20b4c8715ad6, 0x4be8aa7ac192a5d8);
}

void CollectionTable::BuildRow4(CollectionTable* table) {
    if (table == nullptr) return;
    RowFill fill{table->storage[4]};
    // The two fixed values go in before the catalog, so they take the first indices and cannot be
    // pushed out when the catalog fills the row. Null records and records with id 0 are skipped.
    fill.AddOnce(kRow4FirstValue);
    fill.AddOnce(kRow4SecondValue);
    const RecordCatalog* catalog = RecordCatalog::Get();
    for (int32_t i = 0; i < catalog->count; ++i) {
        const CatalogRecord* record = catalog->records[i];
        if (record != nullptr && record->id != 0) fill.AddOnce(record->id);
    }
    FinishRow(table, 4, fill, 0, 0xafc387aa58e09a5);
}

int32_t CollectionTable::RowCount(const CollectionTable* table, int32_t row) {
    return table != nullptr && ValidRow(row) ? table->rows[row].count : 0;
}

void CollectionTable::GetItem(const CollectionTable* table, int32_t row, int32_t index, uint64_t* value,
                              int32_t* marked) {
    // For a bad row or index neither output is written, so callers should set their own defaults
    // first. Either output pointer may be null.
    if (!ValidItem(table, row, index)) return;
    const CollectionRow& r = table->rows[row];
    if (value != nullptr) *value = r.items[index].value;
    if (marked != nullptr) *marked = TestBit(r.marks, index) ? 1 : 0;
}

int32_t CollectionTable::FindItem(const CollectionTable* table, int32_t row, uint64_t value) {
    if (table == nullptr || !ValidRow(row)) return -1;
    const CollectionRow& r = table->rows[row];
    for (int32_t i = 0; i < r.count; ++i)
        if (r.items[i].value == value) return i;
    return -1;
}

// Unlike GetItem, this writes the marked count even for a bad row, as 0. Items in rows 0, 2 and 4
// are stored with tag 0, so asking those rows for tag 0 counts every item.
int32_t CollectionTable::CountItemsWithTag(const CollectionTable* table, int32_t row, int32_t tag,
                                           int32_t* marked) {
    int32_t count = 0;
    int32_t markedCount = 0;
    if (table != nullptr && ValidRow(row)) {
        const CollectionRow& r = table->rows[row];
        for (int32_t i = 0; i < r.count; ++i) {
            if (r.items[i].tag != tag) continue;
            ++count;
            if (TestBit(r.marks, i)) ++markedCount;
        }
    }
    if (marked != nullptr) *marked = markedCount;
    return count;
}

void CollectionTable::SetMark(CollectionTable* table, int32_t row, int32_t index, bool marked, bool notify,
                              bool keepMarked) {
    if (!ValidItem(table, row, index)) return;
    CollectionRow& r = table->rows[row];
    // Taken before the bit changes, because the clearing path must know whether the row was
    // complete until now.
    const int32_t before = MarkedCount(r);
    const bool current = TestBit(r.marks, index);
    // A call that changes nothing ends here, so marking an item twice adds to the statistics once.
    // With keepMarked, a request to clear a set mark is also turned away.
    if ((keepMarked && current && !marked) || marked == current) return;
    const uint64_t bit = uint64_t{1} << (index % 64);
    if (marked) {
        r.marks[index / 64] |= bit;
        g_counts.marksSet.fetch_add(1, std::memory_order_relaxed);
        if (!notify) return;
        AddStatistic(+1, r.itemStat);
        // In a row of three with two marked, marking the last one makes 3 equal 3 and adds one
        // completion. Clearing any of them later takes it back, since the count before was 3;
        // clearing a second one does not.
        if (MarkedCount(r) == r.count) AddStatistic(+1, r.completeStat);
        return;
    }
    r.marks[index / 64] &= ~bit;
    g_counts.marksCleared.fetch_add(1, std::memory_order_relaxed);
    if (!notify) return;
    AddStatistic(-1, r.itemStat);
    if (before == r.count) AddStatistic(-1, r.completeStat);
}

void CollectionTable::MarkItem(CollectionTable* table, int32_t row, int32_t index, bool marked) {
    SetMark(table, row, index, marked, true, false);
}

void CollectionTable::MarkItemByValue(CollectionTable* table, int32_t row, uint64_t value, bool notify,
                                      bool keepMarked) {
    const int32_t index = FindItem(table, row, value);
    // A value that is not in the row is ignored. This path sets marks and does not clear them.
    if (index >= 0) SetMark(table, row, index, true, notify, keepMarked);
}

void CollectionTable::ResetRow(CollectionTable* table, int32_t row, bool notify) {
    if (table == nullptr || !ValidRow(row)) return;
    CollectionRow& r = table->rows[row];
    // Clears the whole row without going through SetMark, so the statistics are set to 0 outright
    // instead of being lowered item by item, and the count of cleared marks does not change.
    r.marks[0] = r.marks[1] = 0;
    if (!notify) return;
    SetStatistic(0, r.itemStat);
    SetStatistic(0, r.completeStat);
}

CollectionTable* GetCollectionTable() {
    return g_table;
}

CollectionTable* CreateCollectionTable() {
    if (g_table != nullptr) return g_table;
    void* block = MemAllocTagged(sizeof(CollectionTable), &kTableHeap);
    if (block == nullptr) return nullptr;
    // Zeroed so that the rows start with no items and no marks; until Build fills them, lookups
    // find nothing.
    std::memset(block, 0, sizeof(CollectionTable));
    g_table = new (block) CollectionTable;
    return g_table;
}

void ReleaseCollectionTable() {
    if (g_table == nullptr) return;
    // The block goes back with the size and tag it was allocated with, and no destructor runs, so
    // the table's members must not own anything. Pointers taken from GetCollectionTable are
    // invalid afterwards.
    MemFreeTagged(g_table, sizeof(CollectionTable), &kTableHeap);
    g_table = nullptr;
}

namespace CollectionSources {

bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused) {
    const PropertyTree* values = record != nullptr ? record->GetTree(HashName64("values")) : nullptr;
    const PropertyTree* entries = record != nullptr ? record->GetTree(HashName64("entries")) : nullptr;
    // True when both are missing or both are present; a null record counts as both missing.
    // Exactly one of the two has to be given.
    if ((values == nullptr) == (entries == nullptr)) {
        *whyRefused = "it has neither or both of \"values\" and \"entries\"";
        return false;
    }
    // Filled completely before the shared map is touched, so a refused record leaves an earlier
    // list under the same key as it was.
    OwnedList list;
    if (values != nullptr) {
        for (size_t i = 0; i < values->Count(); ++i) {
            uint64_t value = 0;
            if (!ReadValue(values->At(i), &value)) {
                *whyRefused = "a value is not a key text or a whole number";
                return false;
            }
            list.values.push_back(value);
        }
    } else {
        for (size_t i = 0; i < entries->Count(); ++i) {
            const PropertyValue* item = entries->At(i);
            const PropertyTree* entry = item->kind == PropertyKind::kTree ? item->tree : nullptr;
            uint64_t value = 0;
            if (entry == nullptr || !ReadValue(entry->Find(HashName64("value")), &value)) {
                *whyRefused = "an entry has no \"value\"";
                return false;
            }
            // An entry without a "tag" gets 0.
            list.entries.push_back(
                CollectionTaggedEntry{value, static_cast<int32_t>(entry->GetInt(HashName64("tag"), 0))});
        }
    }
    Sources& sources = TheSources();
    const std::lock_guard hold(sources.lock);
    // Map nodes do not move when other keys are added, so the addresses registered below stay
    // valid until Reset. The views are made after the move, so they point at the stored vectors.
    OwnedList& owned = sources.lists[key] = std::move(list);
    owned.valueList = CollectionValueList{static_cast<int32_t>(owned.values.size()), owned.values.data()};
    owned.taggedList = CollectionTaggedList{static_cast<int32_t>(owned.entries.size()), owned.entries.data()};
    NameRegistry::Register(key, values != nullptr ? static_cast<void*>(&owned.valueList)
                                                  : static_cast<void*>(&owned.taggedList));
    return true;
}

void Reset() {
    Sources& sources = TheSources();
    const std::lock_guard hold(sources.lock);
    // Keys are unregistered before the lists are cleared, so the registry is not left pointing at
    // freed memory. Rows already built keep their own copies.
    for (const auto& [key, list] : sources.lists) NameRegistry::Unregister(key);
    sources.lists.clear();
}

}  // namespace CollectionSources

CollectionCounts GetCollectionCounts() {
    // The counters are loaded one by one, so a snapshot taken while marks are changing may mix
    // slightly different moments.
    CollectionCounts c{};
    c.builds = g_counts.builds.load();
    for (int32_t row = 0; row < CollectionTable::kRowCount; ++row)
        c.rowItems[row] = g_counts.rowItems[row].load();
    c.marksSet = g_counts.marksSet.load();
    c.marksCleared = g_counts.marksCleared.load();
    c.statisticsSent = g_counts.statisticsSent.load();
    return c;
}

void ResetCollectionCounts() {
    g_counts.builds = 0;
    for (std::atomic<int32_t>& items : g_counts.rowItems) items = 0;
    g_counts.marksSet = 0;
    g_counts.marksCleared = 0;
    g_counts.statisticsSent = 0;
}
