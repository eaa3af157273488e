#include "character/core/mover_roster.h"

#include <mutex>

#include "character/character_fwd.h"
#include "engine/actors/actor_capsule.h"
#include "engine/memory/frame_memory.h"
#include "engine/world/handle_slot_changes.h"

namespace {

// The frame memory's tag for the list (the stage heap's, as the other frame records').
constexpr int32_t kRosterTag = 18;

// What the list was drawn from: it serves while all of it stands.
struct RosterKey {
    uint64_t registryVersion = 0;
    uint64_t slotChanges = 0;
    uint64_t frameGeneration = 0;

    bool operator==(const RosterKey&) const = default;
};

struct Published {
    std::mutex mutex;
    const MoverRoster* roster = nullptr;
    RosterKey key;
};

Published& State() {
    static Published published;
    return published;
}

const MoverRoster* Draw(uint64_t* registryVersion) {
    MoverView views[MoverRegistry::kCapacity];
    const int32_t count = MoverRegistry::Snapshot(views, MoverRegistry::kCapacity, registryVersion);
    auto* roster =
        static_cast<MoverRoster*>(FrameAlloc(sizeof(MoverRoster), kRosterTag, alignof(MoverRoster)));
    const size_t bytes = sizeof(MoverRosterEntry) * static_cast<size_t>(count > 0 ? count : 1);
    auto* entries = static_cast<MoverRosterEntry*>(FrameAlloc(bytes, kRosterTag, alignof(MoverRosterEntry)));
    if (roster == nullptr || entries == nullptr) return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        WorldEntity* actor = Entity::CastToActor(views[i].Handle().Resolve());
        entries[i] = {views[i], actor, actor != nullptr ? CastAnyToCharacter(actor) : nullptr};
    }
    *roster = MoverRoster{count, entries};
    return roster;
}

}  // namespace

const MoverRoster* MoverRoster::Current() {
    // Read before the list is drawn: a change meanwhile leaves a key the next caller refuses.
    RosterKey key{MoverRegistry::Version(), HandleSlotChanges(), FrameMemory::Generation()};
    Published& published = State();
    const std::lock_guard hold(published.mutex);
    if (published.roster != nullptr && published.key == key) return published.roster;
    uint64_t drawnAt = 0;
    published.roster = Draw(&drawnAt);
    // The registry may have moved on since the key was read; the list holds the version it saw.
    key.registryVersion = drawnAt;
    published.key = key;
    return published.roster;
}
