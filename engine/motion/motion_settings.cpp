/*
 * Associates each entity address with two caller-owned records, its movement settings and its
 * motion mode table. Both setters go through Update and both getters through Find, which take the
 * lock, so neither may be called from inside a change passed to Update. An entry lasts while at
 * least one pointer is set; clearing both removes it.
 */
#include "engine/motion/motion_settings.h"

#include <mutex>
#include <unordered_map>

namespace {

struct MotionRecords {
    const MovementSettings* settings = nullptr;
    const MotionModeTable* table = nullptr;
};

struct MotionTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, MotionRecords> records;
};

// Never destroyed: entities destroyed while the program exits still ask.
MotionTable& Table() {
    static MotionTable* const table = new MotionTable;
    return *table;
}

// Returns the pair of pointers by value, so nothing refers into the map once the lock is released.
// An unknown entity gives two nulls.
MotionRecords Find(const WorldEntity* entity) {
    const std::lock_guard guard(Table().mutex);
    const auto found = Table().records.find(entity);
    return found != Table().records.end() ? found->second : MotionRecords{};
}

// Applies the change to the entity's entry under the lock, leaving the pointer it does not touch
// as it was.
template <typename Change>
void Update(const WorldEntity* entity, Change change) {
    const std::lock_guard guard(Table().mutex);
    // Creates an empty entry when there is none, even for a change that sets null; the test below
    // then takes it out again.
    MotionRecords& records = Table().records[entity];
    change(&records);
    // The reference into the map is dead after this erase, so it has to be the last step.
    if (records.settings == nullptr && records.table == nullptr) Table().records.erase(entity);
}

}  // namespace

namespace Entity {

void SetMovementSettings(const WorldEntity* entity, const MovementSettings* settings) {
    Update(entity, [&](MotionRecords* records) { records->settings = settings; });
}

const MovementSettings* GetMovementSettings(const WorldEntity* entity) {
    return entity != nullptr ? Find(entity).settings : nullptr;
}

void SetMotionModeTable(const WorldEntity* entity, const MotionModeTable* table) {
    Update(entity, [&](MotionRecords* records) { records->table = table; });
}

const MotionModeTable* GetMotionModeTable(const WorldEntity* entity) {
    return entity != nullptr ? Find(entity).table : nullptr;
}

int32_t GetMotionModeCount(const WorldEntity* entity) {
    const MotionModeTable* table = GetMotionModeTable(entity);
    return table != nullptr ? table->count : 0;
}

}  // namespace Entity
