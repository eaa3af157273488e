/*
 * Records the values last posted to an activity table and the event last sent to an object, each
 * with a running count. Objects are linked to their info by address in one locked map, which
 * Notify and KeyOf look up. The activity records themselves live in PlacementTable, to which the
 * index calls are passed on.
 */
#include "engine/data/activity_postings.h"

#include <mutex>
#include <unordered_map>

#include "engine/world/entity.h"
#include "engine/world/placement_table.h"

bool Activity::PostValues(ActivityTable* table, const uint64_t* values, int32_t count) {
    // A refused posting leaves the table's values and count as they were.
    if (table == nullptr || table->accepts == 0) return false;
    // Values beyond kMaxValues are dropped, and the posting still counts as accepted.
    for (int32_t i = 0; i < count && i < ActivityTable::kMaxValues; ++i) table->lastValues[i] = values[i];
    ++table->postings;
    return true;
}

void Activity::Notify(const void* object, uint64_t eventId) {
    ActivityObject* info = ActivityObjects::Find(object);
    // An object nobody registered takes no events.
    if (info == nullptr) return;
    info->lastEvent = eventId;
    ++info->events;
}

namespace {

struct KeptObjects {
    std::mutex mutex;
    std::unordered_map<const void*, ActivityObject*> kept;
};

KeptObjects& Kept() {
    // Built on first use, so it is ready even for a registration made during static
    // initialisation.
    static KeptObjects objects;
    return objects;
}

}  // namespace

void ActivityObjects::Register(const void* object, ActivityObject* info) {
    KeptObjects& objects = Kept();
    const std::lock_guard guard(objects.mutex);
    // A null info removes the object, and doing so for an unknown object is harmless.
    if (info == nullptr) {
        objects.kept.erase(object);
        return;
    }
    // Only the pointer is kept, so the info must live until it is replaced or removed. A second
    // registration of an object replaces the first.
    objects.kept[object] = info;
}

ActivityObject* ActivityObjects::Find(const void* object) {
    KeptObjects& objects = Kept();
    const std::lock_guard guard(objects.mutex);
    const auto found = objects.kept.find(object);
    return found != objects.kept.end() ? found->second : nullptr;
}

uint64_t ActivityObjects::KeyOf(const void* object) {
    if (object == nullptr) return 0;
    // Find takes the lock itself; holding it here as well would lock a std::mutex twice on one
    // thread.
    const ActivityObject* info = Find(object);
    // Without an info the address serves as the key, so it holds only within this run of the
    // program.
    return info != nullptr ? info->key : reinterpret_cast<uintptr_t>(object);
}

void ActivityObjects::Reset() {
    KeptObjects& objects = Kept();
    const std::lock_guard guard(objects.mutex);
    objects.kept.clear();
}

ActivityRecord* ActivityTable::Get(int32_t index) {
    return PlacementTable::GetActivity(index);
}

int32_t ActivityTable::Allocate() {
    return PlacementTable::AllocateRecord();
}

void ActivityTable::Free(int32_t index) {
    PlacementTable::FreeRecord(index);
}

uint64_t ActivityTable::MakeKey(const void* object, uint64_t ownerKey) {
    // A 64-bit mix, so keys of one object for two owners differ in every bit position.
    uint64_t key = reinterpret_cast<uintptr_t>(object) ^ (ownerKey * 0x9e3779b97f4a7c15ull);
    // A multiply carries changes only towards higher bits, so the high bits are folded down first
    // to reach the low ones.
    key ^= key >> 31;
    return key * 0xbf58476d1ce4e5b9ull;
}

uint64_t ActivityTable::GetOwnerKey(const WorldEntity* entity) {
    return WorldEntity::GetEventId(entity);
}

void ActivityTable::SetName(ActivityName* name, uint64_t key) {
    name->key = key;
    name->held = 1;
}

void ActivityTable::ReleaseName(ActivityName* name) {
    *name = ActivityName{};
}
