/*
 * Looks up locomotion entries in a character's mode lists and keeps a table from entity to
 * locomotion data. A caller fetches the data with GetLocomotionData, takes a mode's list from it
 * and passes that to FindEntry; null results can be handed on, since each lookup checks for them.
 * The table stores only pointers, and its mutex covers each access to it.
 */
#include "engine/animation/locomotion_data.h"

#include <mutex>
#include <unordered_map>

namespace {

struct DataTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, const LocomotionData*> data;
};
// Never destroyed, as the other per-entity engine tables.
DataTable& Table() {
    static DataTable* const table = new DataTable;
    return *table;
}

}  // namespace

const LocomotionModeList* LocomotionData::GetModeList(const LocomotionData* data, int32_t mode) {
    if (data == nullptr || mode < 0 || mode >= kModeCount) return nullptr;
    return &data->modes[mode];
}

const LocomotionSetEntry* LocomotionData::FindEntry(const WorldEntity* /*owner*/,
                                                    const LocomotionModeList* list, uint64_t name,
                                                    uint64_t* scratch) {
    if (list == nullptr || list->count <= 0) return nullptr;
    const LocomotionSetEntry* found = list->entries[0];
    for (int32_t i = 0; i < list->count && i < LocomotionModeList::kMaxEntries; ++i) {
        // The loop does not stop at a match, so of several entries with the same name the last one
        // wins.
        if (list->entries[i] != nullptr && list->entries[i]->name == name) found = list->entries[i];
    }
    // Scratch receives the name of the entry chosen, which differs from the requested name after a
    // fallback, and stays untouched when nothing is found.
    if (scratch != nullptr && found != nullptr) *scratch = found->name;
    return found;
}

bool LocomotionData::HasName(const LocomotionData* data, uint64_t name) {
    if (data == nullptr) return false;
    for (int32_t i = 0; i < data->knownNameCount && i < kMaxKnownNames; ++i) {
        if (data->knownNames[i] == name) return true;
    }
    return false;
}

namespace Entity {

const LocomotionData* GetLocomotionData(const WorldEntity* entity) {
    const std::lock_guard hold(Table().mutex);
    const auto found = Table().data.find(entity);
    // The lock ends with this return, so it protects the table but not the data the pointer leads
    // to.
    return found != Table().data.end() ? found->second : nullptr;
}

void SetLocomotionData(const WorldEntity* entity, const LocomotionData* data) {
    const std::lock_guard hold(Table().mutex);
    if (data == nullptr) {
        Table().data.erase(entity);
        return;
    }
    Table().data[entity] = data;
}

}  // namespace Entity
