/*
 * Maps each entity to the interaction it is in, in one table shared by the whole process, and lets
 * trackers read an interaction they are bound to. The table holds bare pointers; its mutex covers
 * lookups and changes of the map, not the interactions behind them. Starting a tracker needs an
 * earlier bind, while the progress and source queries read the bound interaction directly and work
 * before any start.
 */
#include "engine/interaction/interaction_tracker.h"

#include <mutex>
#include <unordered_map>

namespace {

struct InteractionTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, ActiveInteraction*> interactions;
};
// Never destroyed: entities that end during the program's exit still forget theirs.
InteractionTable& Table() {
    static InteractionTable* const table = new InteractionTable;
    return *table;
}

}  // namespace

int32_t ActiveInteraction::LookupKey(const ActiveInteraction* interaction, uint64_t key) {
    if (interaction == nullptr) return -1;
    // The second bound keeps the scan inside the arrays: with a keyCount of 6 it still stops after
    // slot 3. The first match wins when a key is held twice.
    for (int32_t i = 0; i < interaction->keyCount && i < kMaxKeys; ++i)
        if (interaction->keys[i] == key) return interaction->values[i];
    return -1;
}

void InteractionTracker::Bind(InteractionTracker* tracker, const ActiveInteraction* interaction) {
    tracker->bound = interaction;
    // Rebinding clears the started flag but keeps startCount, which therefore runs on across
    // bindings.
    tracker->started = 0;
}

bool InteractionTracker::Start(InteractionTracker* tracker, const InteractionStartRecord& record) {
    if (tracker->bound == nullptr || record.start == 0) return false;
    tracker->exitTime = record.duration;
    tracker->started = 1;
    ++tracker->startCount;
    return true;
}

bool InteractionTracker::IsBoundTo(const InteractionTracker* tracker, const ActiveInteraction* interaction) {
    // Without the null test, an unbound tracker would count as bound to a null interaction.
    return interaction != nullptr && tracker->bound == interaction;
}

bool InteractionTracker::GetProgress(const InteractionTracker* tracker, float* out) {
    // A progress of exactly 0 is reported; on false, out is left unwritten.
    if (tracker->bound == nullptr || tracker->bound->progress < 0.0f) return false;
    *out = tracker->bound->progress;
    return true;
}

AnimState* InteractionTracker::GetActiveSource(const InteractionTracker* tracker) {
    return tracker->bound != nullptr ? tracker->bound->source : nullptr;
}

namespace Entity {

ActiveInteraction* GetActiveInteraction(const WorldEntity* entity) {
    const std::lock_guard guard(Table().mutex);
    const auto found = Table().interactions.find(entity);
    return found != Table().interactions.end() ? found->second : nullptr;
}

void SetActiveInteraction(const WorldEntity* entity, ActiveInteraction* interaction) {
    const std::lock_guard guard(Table().mutex);
    if (interaction == nullptr) {
        Table().interactions.erase(entity);
        return;
    }
    Table().interactions[entity] = interaction;
}

}  // namespace Entity
