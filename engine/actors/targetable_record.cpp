/*
 * Fills targetable records and keeps two tables under one lock: the record attached to each
 * entity, and each player's list of target owners. Both are keyed by entity address, so
 * ReleaseTargetable has to run before that address is reused, or a new entity would inherit the
 * old entries. Records are borrowed, while a player's list holds owner handles and so does not
 * depend on the records staying alive.
 */
#include "engine/actors/targetable_record.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct Targets {
    std::mutex lock;
    std::unordered_map<const WorldEntity*, TargetableRecord*> records;
    std::unordered_map<const WorldEntity*, std::vector<EntityHandle>> byPlayer;
};

// Allocated once and never freed, so calls made during static destruction at exit still find the
// tables.
Targets& All() {
    static Targets* targets = new Targets;
    return *targets;
}

}  // namespace

void TargetableRecord::Construct(TargetableRecord* record) {
    *record = TargetableRecord{};
}

void TargetableRecord::SetEntry(TargetableRecord* record, int32_t index, const Entry& entry) {
    if (index < 0 || index >= kEntryCount) return;
    record->entries[index] = entry;
}

void TargetableRecord::CopySegments(TargetableRecord* record, const TargetableRecord* source) {
    if (source == nullptr || source == record) return;
    // The clamp keeps the copy within the array: a source count of 12 copies 8 segments, and -1
    // copies none. Slots past the new count keep their old contents.
    record->segmentCount = std::clamp(source->segmentCount, 0, kMaxSegments);
    std::copy(source->segments, source->segments + record->segmentCount, record->segments);
}

namespace Entity {

void AttachTargetable(const WorldEntity* entity, TargetableRecord* record) {
    if (entity == nullptr) return;
    Targets& all = All();
    const std::lock_guard hold(all.lock);
    if (record == nullptr) {
        all.records.erase(entity);
    } else {
        all.records[entity] = record;
    }
}

TargetableRecord* GetTargetable(const WorldEntity* entity) {
    Targets& all = All();
    const std::lock_guard hold(all.lock);
    const auto it = all.records.find(entity);
    return it != all.records.end() ? it->second : nullptr;
}

// Drops the entity's record and its own list as a player. Its handle in other players' lists stays
// until an Add there finds it dead.
void ReleaseTargetable(const WorldEntity* entity) {
    Targets& all = All();
    const std::lock_guard hold(all.lock);
    all.records.erase(entity);
    all.byPlayer.erase(entity);
}

}  // namespace Entity

namespace PlayerTargets {

bool Add(const WorldEntity* player, const TargetableRecord* record) {
    if (player == nullptr || record == nullptr) return false;
    Targets& all = All();
    const std::lock_guard hold(all.lock);
    std::vector<EntityHandle>& list = all.byPlayer[player];
    // Dead handles go before the two tests below, so a list of 64 with one dead owner still takes
    // a new one.
    std::erase_if(list, [](const EntityHandle& handle) { return !handle.IsLive(); });
    if (std::find(list.begin(), list.end(), record->owner) != list.end()) return false;
    if (static_cast<int32_t>(list.size()) >= kCapacity) return false;
    list.push_back(record->owner);
    return true;
}

int32_t Count(const WorldEntity* player) {
    Targets& all = All();
    const std::lock_guard hold(all.lock);
    const auto it = all.byPlayer.find(player);
    if (it == all.byPlayer.end()) return 0;
    return static_cast<int32_t>(std::count_if(it->second.begin(), it->second.end(),
                                              [](const EntityHandle& h) { return h.IsLive(); }));
}

void Reset() {
    Targets& all = All();
    const std::lock_guard hold(all.lock);
    all.records.clear();
    all.byPlayer.clear();
}

}  // namespace PlayerTargets
