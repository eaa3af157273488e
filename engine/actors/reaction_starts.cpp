/*
 * Files what was asked of each entity in a fixed table of slots keyed by entity address, with one
 * mutex around it. Start and ChangeState take a slot on first use and update separate fields, Get
 * returns a copy, and Forget and Reset free slots for reuse.
 */
#include "engine/actors/reaction_starts.h"

#include <mutex>

namespace {

struct Slot {
    const WorldEntity* entity = nullptr;
    ReactionStarts::Record record;
};

std::mutex g_lock;
Slot g_slots[ReactionStarts::kCapacity];

// The entity's slot, a free one taken when it has none; null when the table is full.
Slot* SlotOf(const WorldEntity* entity, bool take) {
    // A free slot is only noted until the scan ends: Forget leaves holes, so the entity's own slot
    // may lie after the first free one.
    Slot* free = nullptr;
    for (Slot& slot : g_slots) {
        if (slot.entity == entity) return &slot;
        if (free == nullptr && slot.entity == nullptr) free = &slot;
    }
    if (!take || free == nullptr) return nullptr;
    *free = Slot{entity, {}};
    return free;
}

}  // namespace

namespace ReactionStarts {

void Start(const WorldEntity* entity, std::source_location loc) {
    if (entity == nullptr) return;
    std::lock_guard<std::mutex> guard(g_lock);
    if (Slot* slot = SlotOf(entity, true)) {
        ++slot->record.starts;
        slot->record.startLine = loc.line();
    }
}

void ChangeState(const WorldEntity* entity, int32_t state, int32_t option) {
    if (entity == nullptr) return;
    std::lock_guard<std::mutex> guard(g_lock);
    if (Slot* slot = SlotOf(entity, true)) {
        ++slot->record.stateChanges;
        slot->record.state = state;
        slot->record.option = option;
    }
}

Record Get(const WorldEntity* entity) {
    std::lock_guard<std::mutex> guard(g_lock);
    // Null is turned away first, since a free slot's entity is also null and SlotOf would match
    // it.
    const Slot* slot = entity != nullptr ? SlotOf(entity, false) : nullptr;
    return slot != nullptr ? slot->record : Record{};
}

void Forget(const WorldEntity* entity) {
    if (entity == nullptr) return;
    std::lock_guard<std::mutex> guard(g_lock);
    if (Slot* slot = SlotOf(entity, false)) *slot = Slot{};
}

void Reset() {
    std::lock_guard<std::mutex> guard(g_lock);
    for (Slot& slot : g_slots) slot = Slot{};
}

}  // namespace ReactionStarts
