/*
 * Stores one record of modes per entity id and answers each question from a copy taken under the
 * lock. SetModes replaces the whole record, so a caller changing one field must supply the others
 * too. The mode records themselves stay in the caller's array, to which only a pointer is kept.
 */
#include "engine/actors/entity_modes.h"

#include <mutex>
#include <unordered_map>

#include "engine/world/entity_now.h"

namespace {

struct Modes {
    std::mutex lock;
    std::unordered_map<int64_t, EntityModes> byId;
};

Modes& All() {
    static Modes* const modes = new Modes;
    return *modes;
}

EntityModes Of(const WorldEntity* entity) {
    if (entity == nullptr) return {};
    Modes& modes = All();
    const std::lock_guard hold(modes.lock);
    const auto found = modes.byId.find(entity->id);
    return found != modes.byId.end() ? found->second : EntityModes{};
}

}  // namespace

namespace Entity {

bool IsAmbientSuppressed(const WorldEntity* entity) {
    return Of(entity).ambientSuppressed != 0;
}

bool IsStampWithin(const WorldEntity* entity, GameTime span, GameTime stamp) {
    // Ruled out before the subtraction, which would make no sense for a stamp that was never set.
    if (entity == nullptr || stamp == kNeverTime) return false;
    // The limit is inclusive: with now at 100 and a stamp of 90, a span of 10 passes and 9 does
    // not.
    return NowOf(entity) - stamp <= span;
}

GameTime GetModeStamp(const WorldEntity* entity) {
    return Of(entity).modeStamp;
}

int32_t GetModeIndex(const WorldEntity* entity) {
    return Of(entity).modeIndex;
}

int32_t GetModeRecordCount(const WorldEntity* entity) {
    return Of(entity).recordCount;
}

const EntityModeRecord* GetModeRecord(const WorldEntity* entity, int32_t index) {
    const EntityModes modes = Of(entity);
    if (modes.records == nullptr || index < 0 || index >= modes.recordCount) return nullptr;
    // Points into the array given to SetModes, not into the local copy, so it is valid just as
    // long as that array lives.
    return &modes.records[index];
}

const EntityModeRecord* GetCurrentModeRecord(const WorldEntity* entity) {
    // An entity without modes has index -1, which the range test turns into null.
    return GetModeRecord(entity, GetModeIndex(entity));
}

void SetModes(const WorldEntity* entity, const EntityModes& modes) {
    if (entity == nullptr) return;
    Modes& all = All();
    const std::lock_guard hold(all.lock);
    all.byId[entity->id] = modes;
}

void ResetModes() {
    Modes& all = All();
    const std::lock_guard hold(all.lock);
    all.byId.clear();
}

}  // namespace Entity
