/*
 * Keeps one record per entity of what reactions asked of it, in a process-wide map keyed by the
 * entity's address and guarded by one mutex. The setters go through Update, which creates a record
 * on first use; readers get a copy and create nothing. A record lasts until ForgetReactionState
 * erases it, so without that call a new entity at the same address would inherit it.
 */
#include "engine/actors/entity_reactions.h"

#include <mutex>
#include <unordered_map>

namespace {

struct ReactionTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, EntityReactionState> states;
};

ReactionTable& Table() {
    static ReactionTable table;
    return table;
}

// Runs `change` with the mutex held, on a record that operator[] creates with defaults if missing.
// The mutex is not recursive, so `change` must not call anything here that locks it.
template <typename Change>
void Update(const WorldEntity* entity, Change change) {
    if (entity == nullptr) return;
    ReactionTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    change(table.states[entity]);
}

}  // namespace

void ReactionTarget::Trigger(ReactionTarget* target, uint64_t name, float strength, int32_t mode, float value,
                             float weight) {
    *target = {name, strength, mode, value, weight, target->triggers + 1};
}

namespace Entity {

void RequestDefaultPose(const WorldEntity* entity, int32_t /*one*/, uint64_t /*name*/, float blend,
                        int32_t /*zero*/) {
    Update(entity, [blend](EntityReactionState& state) {
        ++state.defaultPoseRequests;
        state.defaultPoseBlend = blend;
    });
}

void NotifyState(const WorldEntity* entity, float /*time*/, const char* text, int32_t /*one*/) {
    Update(entity, [text](EntityReactionState& state) {
        ++state.stateNotices;
        // A std::string must not be assigned a null pointer, so null text becomes an empty notice.
        state.lastNotice = text != nullptr ? text : "";
    });
}

void SetUsedObject(const WorldEntity* entity, EngineObject* object) {
    Update(entity, [object](EntityReactionState& state) { state.usedObject = object; });
}

void SetBusyFor(const WorldEntity* entity, float seconds, float /*span*/) {
    Update(entity, [seconds](EntityReactionState& state) { state.busyFor = seconds; });
}

ReactionTarget* GetReactionTarget(const WorldEntity* entity) {
    return GetReactionState(entity).reactionTarget;
}

void SetReactionTarget(const WorldEntity* entity, ReactionTarget* target) {
    Update(entity, [target](EntityReactionState& state) { state.reactionTarget = target; });
}

EntityReactionState GetReactionState(const WorldEntity* entity) {
    ReactionTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    const auto found = table.states.find(entity);
    // The copy is made before the lock is released, its string included.
    return found != table.states.end() ? found->second : EntityReactionState{};
}

void ForgetReactionState(const WorldEntity* entity) {
    ReactionTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    table.states.erase(entity);
}

}  // namespace Entity
