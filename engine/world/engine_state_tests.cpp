#include "engine/world/engine_state_record.h"
#include "engine/world/entity.h"

namespace Entity {

bool IsHeldByEngine(const WorldEntity* entity) {
    return entity != nullptr && entity->engineState == WorldEntity::kEngineStateHeld;
}

bool IsStateSwitchPending(const WorldEntity* entity) {
    const EngineStateRecord* record = GetEngineStateRecord(entity);
    return record != nullptr && record->askedState != 0 && record->askedState != record->state;
}

bool AcceptsAction(const WorldEntity* entity) {
    const EngineStateRecord* record = GetEngineStateRecord(entity);
    return record != nullptr && record->option != 0;
}

void CheckPose(const WorldEntity* entity) {
    if (EngineStateRecord* record = GetEngineStateRecord(entity)) ++record->poseChecks;
}

}  // namespace Entity
