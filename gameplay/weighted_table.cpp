/*
 * Turns weighted lists into random picks. ResolveTaggedDefinition looks an id up in a
 * mutex-guarded store and yields a table, either directly or by picking a member of a group.
 * PickEntry picks one entry of a table, and ResolveChoice turns an entry into a key, payload and
 * amount, by way of its tier table if it has one. Table and group picks normalise a stack copy of
 * the weights first, while tier picks hand raw weights to PickWeightedIndex, which divides by
 * their sum itself.
 */
#include "gameplay/weighted_table.h"

#include <cmath>
#include <mutex>
#include <unordered_map>

#include "engine/core/random.h"

namespace {

constexpr float kSumTolerance = 0.01f;
constexpr int32_t kDefaultTier = 3;
// Start value of the search for the lowest level; if no entry lies below it, index 0 counts as the
// lowest.
constexpr int32_t kNoLevel = 9999;
// The most entries a pick weighs at once; the weights live on the stack.
constexpr int32_t kMaxWeights = 256;

// Scales the weights to sum 1 when they are off by more than the tolerance; false when they sum
// to nothing (no pick).
bool Normalise(float* weights, int32_t count) {
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i) sum += weights[i];
    if (std::fabs(sum - 1.0f) <= kSumTolerance) return sum > 0.0f;
    // The negated comparison also refuses a NaN sum.
    if (!(sum > 0.0f)) return false;
    for (int32_t i = 0; i < count; ++i) weights[i] /= sum;
    return true;
}

// The picked index, stepped down to the nearest earlier index with weight when it landed on
// none; -1 when nothing can be picked.
int32_t PickWithFallback(const float* weights, int32_t count) {
    // A weightless index comes only from the fall-through to the last one, when the running share
    // never passes the draw. With weights 0.5, 0.5, 0 the step down then gives index 1.
    int32_t index = PickWeightedIndex(0, count - 1, weights, -1.0f);
    while (index > 0 && !(weights[index] > 0.0f)) --index;
    return weights[index] > 0.0f ? index : -1;
}

// Keeps a bare pointer and owns nothing, so a registered record must outlive its entry; the tag
// tells readers which type to cast to.
struct Filed {
    uint64_t tag;
    const void* record;
};

struct Definitions {
    std::mutex mutex;
    std::unordered_map<uint64_t, Filed> records;
};

Definitions& Store() {
    static Definitions store;
    return store;
}

int32_t LevelOf(const RangeEntry& entry) {
    return entry.minimum >= 0 ? entry.minimum : entry.value;
}

}  // namespace

int32_t PickWeightedIndex(int32_t first, int32_t last, const float* weights, float draw) {
    float sum = 0.0f;
    for (int32_t i = first; i <= last; ++i) sum += weights[i - first];
    if (draw < 0.0f) draw = RandomFloat01();
    if (!(sum > 0.0f)) return last;  // no share to run through
    float running = 0.0f;
    for (int32_t i = first; i <= last; ++i) {
        running += weights[i - first] / sum;
        if (running > draw) return i;
    }
    return last;
}

// Both ends are included, and a fixed draw must not exceed 1. The draw goes through a remainder,
// so it does not scale along the range: 2 to 5 with draw 0.5 gives 2147483647 % 4 = 3, hence 5.
int32_t RandomInRange(int32_t minimum, int32_t maximum, float draw) {
    const uint32_t d =
        draw >= 0.0f ? static_cast<uint32_t>(static_cast<double>(draw) * 4294967295.0) : RandomUInt();
    // Computed in 64 bits because the full int32 range spans 2^32 values; a reversed range falls
    // back to the minimum.
    const int64_t span = static_cast<int64_t>(maximum) - minimum + 1;
    if (span <= 0) return minimum;
    return static_cast<int32_t>(minimum + static_cast<int64_t>(d % static_cast<uint64_t>(span)));
}

int32_t GetPickTierIndex() {
    // The level and tier tables that choose another column are not part of this build.
    return kDefaultTier;
}

// `nothingFlag` is read and written and must not be null. Set on entry, it takes the nothing entry
// out of the pick; on return it is also set if that entry weighed 0. The result may be the nothing
// entry itself, so callers have to look at its key.
const WeightedEntry* WeightedTable::PickEntry(const WeightedTable* table, bool* nothingFlag) {
    if (table == nullptr || table->count <= 0) return nullptr;
    const int32_t count = table->count < kMaxWeights ? table->count : kMaxWeights;
    float weights[kMaxWeights];
    int32_t nothingIndex = -1;
    float total = 0.0f;
    float rawTotal = 0.0f;
    // Without the player's loadout state the pick context is invalid, and every key keeps its
    // listed weight: the availability checks only narrow a valid context.
    for (int32_t i = 0; i < count; ++i) {
        const WeightedEntry& entry = table->entries[i];
        if (entry.key == kNothingKey) {
            nothingIndex = i;
            weights[i] = *nothingFlag ? 0.0f : entry.weight;
            continue;
        }
        weights[i] = entry.weight;
        total += weights[i];
        rawTotal += entry.weight;
    }
    if (nothingIndex >= 0) {
        if (!*nothingFlag && rawTotal > 0.0f) weights[nothingIndex] *= total / rawTotal;
        if (weights[nothingIndex] == 0.0f) *nothingFlag = true;
    }
    if (!Normalise(weights, count)) return nullptr;
    const int32_t index = PickWithFallback(weights, count);
    return index >= 0 ? &table->entries[index] : nullptr;
}

// Each output may be null. With a non-null entry, `payload` is written only when the tier pick
// carries a non-zero one, so otherwise the caller's earlier value stays.
void WeightedTable::ResolveChoice(const WeightedEntry* entry, bool dropLowest, uint64_t* key,
                                  uint64_t* payload, int32_t* amount, float pickDraw, float rangeDraw) {
    if (entry == nullptr) {
        if (key != nullptr) *key = 0;
        if (payload != nullptr) *payload = 0;
        if (amount != nullptr) *amount = 0;
        return;
    }
    if (key != nullptr) *key = entry->key;
    if (entry->tierTable == nullptr) {
        if (amount != nullptr) *amount = 1;
        return;
    }
    const PickChoice choice = TierTables::Pick(entry->tierTable, entry->key, dropLowest, pickDraw, rangeDraw);
    if (amount != nullptr) *amount = choice.amount;
    if (payload != nullptr && choice.payload != 0) *payload = choice.payload;
}

const WeightedTable* WeightedGroup::PickMember(const WeightedGroup* group, bool dropNothing,
                                               bool foldNothing) {
    if (group == nullptr || group->count <= 0) return nullptr;
    const int32_t count = group->count < kMaxWeights ? group->count : kMaxWeights;
    // Found before the weighing loop because a nothing row may come ahead of the default row.
    int32_t defaultRow = -1;
    for (int32_t i = 0; i < count; ++i)
        if (group->rows[i].key == kDefaultRowKey) defaultRow = i;
    const int32_t column = GetPickTierIndex();
    // Zeroed because rows accumulate: a folded share can reach the default row before its own
    // weight is added.
    float weights[kMaxWeights] = {};
    for (int32_t i = 0; i < count; ++i) {
        const float w = group->rows[i].weights[column];
        if (group->rows[i].key != kNothingKey) {
            weights[i] += w;
            continue;
        }
        // Folding wins over dropping. With nothing 0.3, default 0.2 and another row 0.5, folding
        // gives the default row 0.5, while dropping leaves it 0.2 of 0.7.
        if (foldNothing) {
            if (defaultRow >= 0) weights[defaultRow] += w;
        } else {
            weights[i] = dropNothing ? 0.0f : w;
        }
    }
    if (!Normalise(weights, count)) return nullptr;
    const int32_t index = PickWithFallback(weights, count);
    return index >= 0 ? group->rows[index].member : nullptr;
}

PickChoice TierTables::PickFromTier(const TierList& list, bool dropLowest, float pickDraw, float rangeDraw) {
    PickChoice choice;
    if (list.count <= 0) return choice;
    const int32_t count = list.count < kMaxWeights ? list.count : kMaxWeights;
    float weights[kMaxWeights];
    for (int32_t i = 0; i < count; ++i) weights[i] = list.entries[i].weight;
    if (dropLowest) {
        int32_t lowest = 0;
        int32_t level = kNoLevel;
        for (int32_t i = 0; i < count; ++i) {
            if (const int32_t entryLevel = LevelOf(list.entries[i]); entryLevel < level) {
                level = entryLevel;
                lowest = i;
            }
        }
        // The lowest entry loses its weight only if another entry has some, so a list with a
        // single weighted entry can still yield it.
        for (int32_t i = 0; i < count; ++i) {
            if (i != lowest && list.entries[i].weight > 0.0f) {
                weights[lowest] = 0.0f;
                break;
            }
        }
    }
    // If all weights are 0 this gives the last entry, so a non-empty list still produces a choice.
    const RangeEntry& entry = list.entries[PickWeightedIndex(0, count - 1, weights, pickDraw)];
    choice.amount = entry.minimum >= 0 && entry.maximum >= 0
                        ? RandomInRange(entry.minimum, entry.maximum, rangeDraw)
                        : entry.value;
    choice.payload = entry.payload;
    return choice;
}

PickChoice TierTables::Pick(const TierTable* table, uint64_t itemKey, bool dropLowest, float pickDraw,
                            float rangeDraw) {
    (void)itemKey;  // the tier multiplier applies only to kinds this build does not tell apart
    const int32_t tier = GetPickTierIndex();
    int32_t chosen = -1;
    // The nearest filled tier at or below the wanted one wins, and higher tiers are tried only
    // after that: from 3 the order is 3, 2, 1, 0, then 4 upwards.
    for (int32_t t = tier; t >= 0 && chosen < 0; --t)
        if (table->tiers[t].count > 0) chosen = t;
    for (int32_t t = tier + 1; t < TierTable::kTiers && chosen < 0; ++t)
        if (table->tiers[t].count > 0) chosen = t;
    if (chosen < 0) return PickChoice{};
    return PickFromTier(table->tiers[chosen], dropLowest, pickDraw, rangeDraw);
}

void TaggedDefinitions::Register(uint64_t id, uint64_t tag, const void* record) {
    Definitions& store = Store();
    const std::lock_guard guard(store.mutex);
    // Registering an id again replaces its tag and record.
    store.records[id] = Filed{tag, record};
}

const void* TaggedDefinitions::Find(uint64_t id, uint64_t* tag) {
    Definitions& store = Store();
    const std::lock_guard guard(store.mutex);
    const auto found = store.records.find(id);
    *tag = found != store.records.end() ? found->second.tag : 0;
    return found != store.records.end() ? found->second.record : nullptr;
}

void TaggedDefinitions::Reset() {
    Definitions& store = Store();
    const std::lock_guard guard(store.mutex);
    store.records.clear();
}

// The two flags matter only for groups, where each call makes a new random pick and may come back
// null.
const WeightedTable* ResolveTaggedDefinition(uint64_t id, bool dropNothing, bool foldNothing) {
    if (id == 0) return nullptr;
    uint64_t tag = 0;
    const void* record = TaggedDefinitions::Find(id, &tag);
    if (tag == kWeightedGroupTag)
        return WeightedGroup::PickMember(static_cast<const WeightedGroup*>(record), dropNothing, foldNothing);
    if (tag == kWeightedTableTag) return static_cast<const WeightedTable*>(record);
    return nullptr;
}
