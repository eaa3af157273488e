#pragma once

// Weighted tables of things to hand out, filed by 64-bit id: a single table picks one weighted
// entry, a group first picks one member table by the weight column of the tier in force, and a
// tier table turns the chosen entry into an amount drawn from a range. Picks allocate nothing:
// their weight arrays live on the stack.

#include <cstdint>

struct TierTable;

// The key of a nothing row, and of a group's default row.
constexpr uint64_t kNothingKey = 0x3c0d17bad169557b;
constexpr uint64_t kDefaultRowKey = 0x8c7e9f83af1a970f;
// The type tags a definition is filed under.
constexpr uint64_t kWeightedTableTag = 0x541cd1817bc323a2;
constexpr uint64_t kWeightedGroupTag = 0x80b8d1e38a188b28;

struct WeightedEntry {
    uint64_t key;
    float weight;
    const TierTable* tierTable;  // may be null
};

struct WeightedTable {
    const WeightedEntry* entries;
    int32_t count;

    // The chosen entry, or null (a null or empty table, or no positive weight). With
    // `*nothingFlag` set the nothing row weighs 0; the flag is set for the caller when the
    // nothing row's weight came out exactly 0.
    static const WeightedEntry* PickEntry(const WeightedTable* table, bool* nothingFlag);
    // For a null entry clears the three outputs (each may be null); else the entry's key and,
    // with a tier table, its amount and (when not 0) payload; without one the amount is 1.
    // A draw below 0 is a fresh one.
    static void ResolveChoice(const WeightedEntry* entry, bool dropLowest, uint64_t* key, uint64_t* payload,
                              int32_t* amount, float pickDraw, float rangeDraw);
};

struct WeightedGroupRow {
    static constexpr int32_t kColumns = 8;
    uint64_t key;
    float weights[kColumns];
    const WeightedTable* member;
};

struct WeightedGroup {
    int32_t count;
    const WeightedGroupRow* rows;

    // The member table of a row picked by its weight in the tier's column, or null. With
    // `dropNothing` the nothing row weighs 0; with `foldNothing` its weight goes to the
    // default row instead.
    static const WeightedTable* PickMember(const WeightedGroup* group, bool dropNothing, bool foldNothing);
};

struct RangeEntry {
    int32_t value;
    int32_t minimum;
    int32_t maximum;
    uint64_t payload;
    float weight;
};

struct TierList {
    const RangeEntry* entries;
    int32_t count;
};

struct WeightTransfer {
    uint64_t conditionKey;
    uint64_t ownerKey;
    int32_t sourceValue;
    int32_t targetValue;
    float amount;
};

// Moves weight between range entries; only a valid pick context (the player's loadout) lets a
// rule apply, and this build has no loadout state, so no rule applies yet.
struct WeightTransferList {
    int32_t count;
    const WeightTransfer* transfers;
};

struct TierTable {
    static constexpr int32_t kTiers = 7;
    TierList tiers[kTiers];
    const WeightTransferList* transfers;  // may be null
};

// {-1, 0} is the empty choice.
struct PickChoice {
    int32_t amount = -1;
    uint64_t payload = 0;
};

// The index of the cumulative pick over weights[first..last]; a draw below 0 is a fresh one.
// When the running total never passes the draw, the last index.
int32_t PickWeightedIndex(int32_t first, int32_t last, const float* weights, float draw);
// minimum + (d mod (maximum - minimum + 1)), d the draw spread over the 32-bit range, or a
// fresh random number for a draw below 0.
int32_t RandomInRange(int32_t minimum, int32_t maximum, float draw);
// The tier whose column and list a pick uses: 3 while no tier table names another.
int32_t GetPickTierIndex();

namespace TierTables {
// The amount of the first non-empty list from the tier in force down, then up; {-1, 0} when
// every list is empty.
PickChoice Pick(const TierTable* table, uint64_t itemKey, bool dropLowest, float pickDraw, float rangeDraw);
PickChoice PickFromTier(const TierList& list, bool dropLowest, float pickDraw, float rangeDraw);
}  // namespace TierTables

// Definitions filed by id with the type tag that says what they are.
namespace TaggedDefinitions {
// Files the record (kept alive by the caller); a second filing under the id replaces it.
void Register(uint64_t id, uint64_t tag, const void* record);
// The record filed under the id and its tag, or null (tag then 0).
const void* Find(uint64_t id, uint64_t* tag);
void Reset();
}  // namespace TaggedDefinitions

// For a group the member PickMember chooses, for a single table the table; else null (also for
// id 0 or an id with nothing filed).
const WeightedTable* ResolveTaggedDefinition(uint64_t id, bool dropNothing, bool foldNothing);
