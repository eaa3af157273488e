/*
 * Keeps the developer switches as plain globals and the two rule-derived flags as private atomics.
 * Update walks the rule list, works both flags out and publishes them with a dirty mark, which
 * stays set until ClearCensusDirty is called. Companion lookups go straight to the name registry
 * and share none of this state.
 */
#include "events/family_b_switches.h"

#include <atomic>

#include "engine/world/world.h"
#include "events/response_rules.h"

uint8_t EventParticipantsHeld = 0;
uint8_t EventSelectionFilter = 0;
uint8_t EventAlwaysRoll = 0;
uint8_t EventSequentialDetails = 0;
uint8_t EventRandomDetails = 0;
uint8_t EventAlwaysAvailable = 0;
uint8_t EventTextFallbackA = 0;
uint8_t EventTextFallbackB = 0;
int32_t EventOverrideValueA = 0;
int32_t EventOverrideValueB = 0;
uint8_t EventOverrideGateA = 0;
uint8_t EventOverrideGateB = 0;

namespace {

// Loads and stores in ResponseFlags are relaxed, so each flag is consistent by itself but the
// three are not published as one unit: a reader may briefly see the new restrict value beside the
// old hold value.
std::atomic<bool> g_restrict{false};
std::atomic<bool> g_hold{false};
std::atomic<bool> g_censusDirty{false};

constexpr uint64_t kRestrictBit = uint64_t{1} << 21;
constexpr uint64_t kHoldBit = uint64_t{1} << 10;

}  // namespace

namespace ResponseFlags {

bool Restrict() {
    return g_restrict.load(std::memory_order_relaxed);
}

bool Hold() {
    return g_hold.load(std::memory_order_relaxed);
}

bool CensusDirty() {
    return g_censusDirty.load(std::memory_order_relaxed);
}

void ClearCensusDirty() {
    g_censusDirty.store(false, std::memory_order_relaxed);
}

// Both flags are gathered in locals first, so a concurrent reader never sees a flag drop to false
// during the walk. An empty list clears both, and the dirty mark is set even when neither value
// changed.
void Update() {
    bool restrict = false;
    bool hold = false;
    for (const ResponseRuleItem* item = ResponseRules::FirstRuleItem(); item != nullptr;
         item = ResponseRules::NextRuleItem(item)) {
        restrict = restrict || (item->flags & kRestrictBit) != 0;
        hold = hold || (item->flags & kHoldBit) != 0;
    }
    g_restrict.store(restrict, std::memory_order_relaxed);
    g_hold.store(hold, std::memory_order_relaxed);
    g_censusDirty.store(true, std::memory_order_relaxed);
}

}  // namespace ResponseFlags

const CompanionDefinition* FindCompanionDefinition(uint64_t key) {
    if (key == 0) return nullptr;
    return static_cast<const CompanionDefinition*>(NameRegistry::GetGroup(kCompanionDefinitionGroup, key, 0));
}

void ResetFamilyBSwitchesForTests() {
    EventParticipantsHeld = EventSelectionFilter = EventAlwaysRoll = 0;
    EventSequentialDetails = EventRandomDetails = EventAlwaysAvailable = 0;
    EventTextFallbackA = EventTextFallbackB = 0;
    EventOverrideValueA = EventOverrideValueB = 0;
    EventOverrideGateA = EventOverrideGateB = 0;
    g_restrict.store(false);
    g_hold.store(false);
    g_censusDirty.store(false);
}
