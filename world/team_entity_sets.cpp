/*
 * Keeps seven fixed-size lists of entity handles, filled by team as entities come and go.
 * EnterEntity offers an entity to all seven; Add asks the set's kind whether it takes the team,
 * then files the handle. LeaveEntity removes a handle wherever it is found. Build gives a set its
 * start values, once during static initialisation and again on Reset. Entries and count are
 * guarded by a lock per set, so a change across several sets is not one atomic step.
 */
#include "world/team_entity_sets.h"

#include <string>

#include "engine/core/run_summary.h"
#include "options/team_index.h"

namespace {

// The second kind's value in the mask's place.
constexpr uint32_t kFixedKindValue = 3;
constexpr uint32_t kMaskBits = 32;

class TeamMaskSetKind final : public TeamEntitySetKind {
public:
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined. With
    // mask 0x80, team 7 gives 0x80 >> 7 & 1 = 1 and is taken; team 6 gives 2 & 1 = 0.
    bool Takes(const TeamEntitySet* set, uint8_t team) const override {
        return team < kMaskBits && (set->teamMask >> team & 1u) != 0;
    }
};

class FixedValueSetKind final : public TeamEntitySetKind {
public:
    bool Takes(const TeamEntitySet*, uint8_t) const override { return false; }
};

uint32_t TeamBit(uint8_t* (*getter)(uint8_t*)) {
    // The bit is picked by the byte behind the returned pointer: a 7 there gives 1 << 7 = 0x80.
    uint8_t team = 0;
    return 1u << *getter(&team);
}

struct SetStart {
    bool fixedValueKind;
    uint32_t teamMask;
    uint8_t value;
    uint8_t flag;
};

// Sets A to G. F and G take their teams from elsewhere; here they take none.
SetStart StartOf(int32_t index) {
    switch (index) {
        case 0:
            return {false, TeamBit(&GetFixedTeam7), 0, 0};
        case 1:
            return {false, TeamBit(&GetFixedTeam7), 0, 1};
        case 2:
            // Here the 3 is a plain value. Read as a mask it would mean teams 0 and 1, but this
            // kind's Takes ignores it.
            return {true, kFixedKindValue, 0, 0};
        case 3:
            return {false, TeamBit(&GetFixedTeam3) | TeamBit(&GetFixedTeam4) | TeamBit(&GetFixedTeam5), 1, 0};
        case 4:
            return {false, TeamBit(&GetFixedTeam6), 0, 0};
        default:
            return {false, 0, 0, 0};
    }
}

void Build(TeamEntitySet* set, int32_t index) {
    const SetStart start = StartOf(index);
    set->kind = start.fixedValueKind ? GetFixedValueSetKind() : GetTeamMaskSetKind();
    set->count = 0;
    for (EntityHandle& entry : set->entries) entry.Clear();
    set->value = start.value;
    set->teamMask = start.teamMask;
    set->flag = start.flag;
}

TeamEntitySet g_sets[TeamEntitySets::kSetCount];

// Add calls through set->kind, so the sets must be built before the first entity enters.
[[maybe_unused]] const bool g_built = [] {
    for (int32_t i = 0; i < TeamEntitySets::kSetCount; ++i) Build(&g_sets[i], i);
    return true;
}();

// The run's line: how many entities each set holds at its end.
std::string DescribeSets() {
    std::string text;
    for (int32_t i = 0; i < TeamEntitySets::kSetCount; ++i) {
        if (i > 0) text += ", ";
        text += static_cast<char>('A' + i);
        text += ' ' + std::to_string(TeamEntitySet::Count(&g_sets[i]));
    }
    return text + " entities";
}

const RunSummary::Registration kSetsSummary{"team entity sets", &DescribeSets};

// The caller must hold set->lock, or count and entries could change during the scan.
int32_t FindLocked(const TeamEntitySet* set, const EntityHandle& handle) {
    for (uint64_t i = 0; i < set->count; ++i) {
        if (set->entries[i] == handle) return static_cast<int32_t>(i);
    }
    return -1;
}

}  // namespace

const TeamEntitySetKind* GetTeamMaskSetKind() {
    static const TeamMaskSetKind kind;
    return &kind;
}

const TeamEntitySetKind* GetFixedValueSetKind() {
    static const FixedValueSetKind kind;
    return &kind;
}

bool TeamEntitySet::Add(TeamEntitySet* set, WorldEntity* entity) {
    if (entity == nullptr || !set->kind->Takes(set, entity->team)) return false;
    const EntityHandle handle = EntityHandle::FromEntity(entity);
    SpinHold hold(&set->lock);
    // Looked up before the capacity test, so an entity already held by a full set still gives
    // true.
    if (FindLocked(set, handle) >= 0) return true;
    if (set->count >= kCapacity) return false;
    set->entries[set->count++] = handle;
    return true;
}

bool TeamEntitySet::Remove(TeamEntitySet* set, const EntityHandle& handle) {
    SpinHold hold(&set->lock);
    const int32_t at = FindLocked(set, handle);
    if (at < 0) return false;
    // Closes the gap: removing b from a, b, c, d moves c to slot 1 and d to slot 2, then slot 3 is
    // cleared and count becomes 3.
    for (uint64_t i = static_cast<uint64_t>(at) + 1; i < set->count; ++i)
        set->entries[i - 1] = set->entries[i];
    set->entries[--set->count].Clear();
    return true;
}

bool TeamEntitySet::Holds(TeamEntitySet* set, const EntityHandle& handle) {
    SpinHold hold(&set->lock);
    return FindLocked(set, handle) >= 0;
}

int32_t TeamEntitySet::CopyEntries(TeamEntitySet* set, EntityHandle* out, int32_t capacity) {
    SpinHold hold(&set->lock);
    int32_t n = 0;
    // A capacity of 0 or less copies nothing and leaves out untouched.
    for (; n < capacity && static_cast<uint64_t>(n) < set->count; ++n) out[n] = set->entries[n];
    return n;
}

int32_t TeamEntitySet::Count(TeamEntitySet* set) {
    SpinHold hold(&set->lock);
    return static_cast<int32_t>(set->count);
}

namespace TeamEntitySets {

TeamEntitySet* GetSet(int32_t index) {
    return index >= 0 && index < kSetCount ? &g_sets[index] : nullptr;
}

TeamEntitySet* GetSetA() {
    return &g_sets[0];
}
TeamEntitySet* GetSetB() {
    return &g_sets[1];
}
TeamEntitySet* GetSetC() {
    return &g_sets[2];
}
TeamEntitySet* GetSetD() {
    return &g_sets[3];
}
TeamEntitySet* GetSetE() {
    return &g_sets[4];
}
TeamEntitySet* GetSetF() {
    return &g_sets[5];
}
TeamEntitySet* GetSetG() {
    return &g_sets[6];
}

void EnterEntity(WorldEntity* entity) {
    for (TeamEntitySet& set : g_sets) TeamEntitySet::Add(&set, entity);
}

void LeaveEntity(const EntityHandle& handle) {
    for (TeamEntitySet& set : g_sets) TeamEntitySet::Remove(&set, handle);
}

void Reset() {
    for (int32_t i = 0; i < kSetCount; ++i) {
        // Build takes no lock itself, so it is held here against threads using the set meanwhile.
        SpinHold hold(&g_sets[i].lock);
        Build(&g_sets[i], i);
    }
}

}  // namespace TeamEntitySets
