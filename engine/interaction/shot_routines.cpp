/*
 * Records shots in a ring of 32 and keeps a separate map from items to their range records. Both
 * fire routines count the shot, then fill the next slot through Take, and the special one adds its
 * own values. One mutex guards the ring, the counts and the map.
 */
#include "engine/interaction/shot_routines.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_lock;
ShotRecord g_records[ShotRoutines::kRecords];
int32_t g_next = 0;
int32_t g_general = 0;
int32_t g_special = 0;
std::unordered_map<const WorldEntity*, const ItemShotRecord*> g_itemRecords;

// The caller must hold g_lock. The returned pointer leads into the ring, so its contents last
// until 32 further shots have come round to the same slot.
ShotRecord* Take(uint64_t kind, const Vec4& start, const Vec4& segment, const WorldEntity* item,
                 const WorldEntity* shooter) {
    ShotRecord* record = &g_records[g_next];
    // After slot 31 comes (31 + 1) % 32 = 0, so the 33rd shot overwrites the first.
    g_next = (g_next + 1) % ShotRoutines::kRecords;
    *record = ShotRecord{};
    record->kind = kind;
    record->start = start;
    record->segment = segment;
    // The record holds handles rather than entity pointers, and a missing item or shooter leaves
    // an empty handle.
    record->item = item != nullptr ? item->GetHandle() : EntityHandle{};
    record->shooter = shooter != nullptr ? shooter->GetHandle() : EntityHandle{};
    return record;
}

}  // namespace

ShotRecord* ShotRoutines::FireGeneral(uint64_t kind, const Vec4& start, const Vec4& segment,
                                      const WorldEntity* item, const WorldEntity* shooter) {
    const std::lock_guard hold(g_lock);
    ++g_general;
    return Take(kind, start, segment, item, shooter);
}

ShotRecord* ShotRoutines::FireSpecial(uint64_t kind, const Vec4& start, const Vec4& segment, float spread,
                                      float speed, const WorldEntity* item, const WorldEntity* shooter) {
    const std::lock_guard hold(g_lock);
    ++g_special;
    ShotRecord* record = Take(kind, start, segment, item, shooter);
    // This mark also makes GetTrace return null, so a special shot offers no trace to fill.
    record->special = 1;
    record->spread = spread;
    record->speed = speed;
    return record;
}

int32_t ShotRoutines::GeneralCount() {
    const std::lock_guard hold(g_lock);
    return g_general;
}

int32_t ShotRoutines::SpecialCount() {
    const std::lock_guard hold(g_lock);
    return g_special;
}

void ShotRoutines::Reset() {
    const std::lock_guard hold(g_lock);
    // The ring's old contents stay; Take clears each slot before it is used again.
    g_next = 0;
    g_general = 0;
    g_special = 0;
    g_itemRecords.clear();
}

const ItemShotRecord* ShotRoutines::GetRecord(const WorldEntity* item) {
    const std::lock_guard hold(g_lock);
    const auto found = g_itemRecords.find(item);
    return found == g_itemRecords.end() ? nullptr : found->second;
}

void ShotRoutines::SetRecord(const WorldEntity* item, const ItemShotRecord* record) {
    const std::lock_guard hold(g_lock);
    // A null record removes the entry, so the map holds no null values and GetRecord returns null
    // only for an item without a record.
    if (record == nullptr)
        g_itemRecords.erase(item);
    else
        g_itemRecords[item] = record;
}
