/*
 * Collects presence records in one fixed array under a single mutex. Submit appends until the
 * array is full, Count and Get read back by index, and ClearFrame empties it for the next round.
 */
#include "engine/actors/presence_registry.h"

#include <mutex>

namespace {

struct Presence {
    std::mutex mutex;
    PresenceRecord records[PresenceRegistry::kCapacity];
    int32_t count = 0;
};

Presence& ThePresence() {
    static Presence presence;
    return presence;
}

}  // namespace

namespace PresenceRegistry {

bool Submit(const PresenceRecord& record) {
    Presence& presence = ThePresence();
    const std::lock_guard guard(presence.mutex);
    if (presence.count >= kCapacity) return false;
    presence.records[presence.count++] = record;
    return true;
}

int32_t Count() {
    Presence& presence = ThePresence();
    const std::lock_guard guard(presence.mutex);
    return presence.count;
}

const PresenceRecord* Get(int32_t index) {
    Presence& presence = ThePresence();
    const std::lock_guard guard(presence.mutex);
    return index >= 0 && index < presence.count ? &presence.records[index] : nullptr;
}

void ClearFrame() {
    Presence& presence = ThePresence();
    const std::lock_guard guard(presence.mutex);
    // Only the count is reset. Old records stay in the array until Submit overwrites them, and Get
    // refuses them because their index is no longer below the count.
    presence.count = 0;
}

}  // namespace PresenceRegistry
