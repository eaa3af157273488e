/*
 * Holds the answers and counters behind the Population calls in one state object guarded by one
 * mutex. Setters write what the matching tests later read, while the refresh, switch, resubmit and
 * round-end calls just add one to a counter that a getter reports. Entities serve as set and map
 * keys by address and are not read through. Each public call holds the non-recursive mutex for its
 * whole body, so none of them may call another.
 */
#include "engine/world/population.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace {

struct PopulationState {
    std::mutex mutex;
    bool replacementsAllowed = true;
    bool replacementFlag = false;
    bool spawnVisible = true;
    std::set<const WorldEntity*> excluded;
    // Team and key count together: an entry for {1, 7} says nothing about {1, 8} or {2, 7}.
    std::set<std::pair<uint8_t, uint64_t>> passingTeams;
    int32_t slotRefreshes = 0;
    std::map<const WorldEntity*, int32_t> lowered;
    int32_t bindingSwitches = 0;
    int32_t resubmitted = 0;
    int32_t roundsEnded = 0;
    std::map<std::pair<const WorldEntity*, int32_t>, int32_t> values;
    // Holds the entities that fail the removal test, so an empty set lets every entity pass.
    std::set<const WorldEntity*> removalBlocked;
    std::set<const WorldEntity*> visible;
};

// Expects the caller to hold the state mutex. Repeating a setting changes nothing, since a set
// ignores a second insert and the erase of an absent entry.
void SetMember(std::set<const WorldEntity*>& set, const WorldEntity* entity, bool member) {
    if (member)
        set.insert(entity);
    else
        set.erase(entity);
}

PopulationState& State() {
    // Built on the first call; C++ makes that initialisation thread-safe, which matters because
    // the mutex itself lives inside the object.
    static PopulationState state;
    return state;
}

}  // namespace

namespace Population {

bool ReplacementsAllowed() {
    std::lock_guard hold(State().mutex);
    return State().replacementsAllowed;
}

void SetReplacementsAllowed(bool allowed) {
    std::lock_guard hold(State().mutex);
    State().replacementsAllowed = allowed;
}

void RaiseReplacementFlag() {
    std::lock_guard hold(State().mutex);
    // Stays raised until Reset, as no other call lowers it.
    State().replacementFlag = true;
}

bool IsReplacementFlagRaised() {
    std::lock_guard hold(State().mutex);
    return State().replacementFlag;
}

bool SpawnTest(const WorldEntity* source) {
    std::lock_guard hold(State().mutex);
    // A null source fails whatever answer was set.
    return source != nullptr && State().spawnVisible;
}

void SetSpawnTestAnswer(bool visible) {
    std::lock_guard hold(State().mutex);
    State().spawnVisible = visible;
}

bool IsExcluded(const WorldEntity* entity) {
    std::lock_guard hold(State().mutex);
    return State().excluded.count(entity) != 0;
}

void SetExcluded(const WorldEntity* entity, bool excluded) {
    std::lock_guard hold(State().mutex);
    if (excluded) {
        State().excluded.insert(entity);
    } else {
        State().excluded.erase(entity);
    }
}

bool TeamPasses(uint8_t team, uint64_t key) {
    std::lock_guard hold(State().mutex);
    return State().passingTeams.count({team, key}) != 0;
}

void SetTeamPasses(uint8_t team, uint64_t key, bool passes) {
    std::lock_guard hold(State().mutex);
    if (passes) {
        State().passingTeams.insert({team, key});
    } else {
        State().passingTeams.erase({team, key});
    }
}

void RefreshSlots() {
    std::lock_guard hold(State().mutex);
    ++State().slotRefreshes;
}

int32_t SlotRefreshCount() {
    std::lock_guard hold(State().mutex);
    return State().slotRefreshes;
}

void LowerEntity(WorldEntity* entity, int32_t level) {
    std::lock_guard hold(State().mutex);
    // The latest level replaces the earlier one: lowering by 2 and then by 3 leaves 3, not 5.
    State().lowered[entity] = level;
}

int32_t LoweredLevel(const WorldEntity* entity) {
    std::lock_guard hold(State().mutex);
    // Uses find rather than operator[], so asking about an entity does not add an entry for it.
    const auto found = State().lowered.find(entity);
    return found == State().lowered.end() ? 0 : found->second;
}

void SwitchBindingComponent(const WorldEntity* /*entity*/, bool /*on*/) {
    std::lock_guard hold(State().mutex);
    // Switching on and switching off both count, so one of each gives 2.
    ++State().bindingSwitches;
}

int32_t BindingSwitchCount() {
    std::lock_guard hold(State().mutex);
    return State().bindingSwitches;
}

void ResubmitInteractionRequest(const void* /*request*/) {
    std::lock_guard hold(State().mutex);
    ++State().resubmitted;
}

int32_t ResubmittedCount() {
    std::lock_guard hold(State().mutex);
    return State().resubmitted;
}

void EndInteractionRound() {
    std::lock_guard hold(State().mutex);
    ++State().roundsEnded;
}

int32_t InteractionRoundsEnded() {
    std::lock_guard hold(State().mutex);
    return State().roundsEnded;
}

int32_t EntityValue(const WorldEntity* entity, int32_t index) {
    std::lock_guard hold(State().mutex);
    const auto found = State().values.find({entity, index});
    return found == State().values.end() ? 0 : found->second;
}

void SetEntityValue(const WorldEntity* entity, int32_t index, int32_t value) {
    std::lock_guard hold(State().mutex);
    // Each index of an entity has its own entry; storing 0 reads back the same as never setting
    // it.
    State().values[{entity, index}] = value;
}

void Reset() {
    std::lock_guard hold(State().mutex);
    // Fields are put back one by one because a std::mutex cannot be assigned, so a field added to
    // the state needs its own line here.
    PopulationState& s = State();
    s.replacementsAllowed = true;
    s.replacementFlag = false;
    s.spawnVisible = true;
    s.excluded.clear();
    s.passingTeams.clear();
    s.slotRefreshes = 0;
    s.lowered.clear();
    s.bindingSwitches = 0;
    s.resubmitted = 0;
    s.roundsEnded = 0;
    s.values.clear();
    s.removalBlocked.clear();
    s.visible.clear();
}

bool PassesRemovalTest(const WorldEntity* entity) {
    std::lock_guard hold(State().mutex);
    return State().removalBlocked.count(entity) == 0;
}

void SetRemovalBlocked(const WorldEntity* entity, bool blocked) {
    std::lock_guard hold(State().mutex);
    SetMember(State().removalBlocked, entity, blocked);
}

bool IsInVisibleList(const WorldEntity* entity) {
    std::lock_guard hold(State().mutex);
    return State().visible.count(entity) != 0;
}

void SetInVisibleList(const WorldEntity* entity, bool visible) {
    std::lock_guard hold(State().mutex);
    SetMember(State().visible, entity, visible);
}

}  // namespace Population
