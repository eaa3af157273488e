#include "character/class/player_tracking.h"

#include <mutex>

#include "character/class/character.h"
#include "engine/world/world.h"

namespace {

struct TrackingTable {
    std::mutex mutex;
    PlayerTrackingRecord records[PlayerTracking::kMaxRecords];
    int32_t count = 0;
};

TrackingTable& Table() {
    static TrackingTable* const table = new TrackingTable;
    return *table;
}

PlayerTrackingRecord* FindLocked(TrackingTable& table, const EntityHandle& subject) {
    for (int32_t i = 0; i < table.count; ++i)
        if (table.records[i].subject == subject) return &table.records[i];
    return nullptr;
}

}  // namespace

namespace PlayerTracking {

bool Set(const EntityHandle& subject, uint32_t flags, int32_t count) {
    TrackingTable& table = Table();
    const std::lock_guard hold(table.mutex);
    PlayerTrackingRecord* record = FindLocked(table, subject);
    if (record == nullptr) {
        if (table.count >= kMaxRecords) return false;
        record = &table.records[table.count++];
        record->subject = subject;
    }
    record->flags = flags;
    record->count = count;
    return true;
}

bool Find(const EntityHandle& subject, PlayerTrackingRecord* out) {
    TrackingTable& table = Table();
    const std::lock_guard hold(table.mutex);
    const PlayerTrackingRecord* record = FindLocked(table, subject);
    if (record == nullptr) return false;
    *out = *record;
    return true;
}

void Reset() {
    TrackingTable& table = Table();
    const std::lock_guard hold(table.mutex);
    table.count = 0;
}

}  // namespace PlayerTracking

bool Character::IsPlayerTracked(const Character* character) {
    if (GetPlayerCharacter() == nullptr) return false;
    PlayerTrackingRecord record;
    return PlayerTracking::Find(character->GetHandle(), &record) &&
           (record.flags & PlayerTracking::kTrackedFlag) != 0 && record.count != 0;
}
