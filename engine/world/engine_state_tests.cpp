/*
 * Answers readiness questions from the entity's own engine state or its state record, with a
 * missing record reading as no. Nothing here switches state; CheckPose alone writes, adding to the
 * record's count.
 */
#include "engine/world/engine_state_record.h"
#include "engine/world/entity.h"

namespace Entity {

bool IsHeldByEngine(const WorldEntity* entity) {
    return entity != nullptr && entity->engineState == WorldEntity::kEngineStateHeld;
}

bool IsStateSwitchPending(const WorldEntity* entity) {
    const EngineStateRecord* record = GetEngineStateRecord(entity);
    // Asked 3 while in 1 is pending; asked 3 while in 3, or asked 0, is not.
    return record != nullptr && record->askedState != 0 && record->askedState != record->state;
}

bool AcceptsAction(const WorldEntity* entity) {
    const EngineStateRecord* record = GetEngineStateRecord(entity);
    return record != nullptr && record->option != 0;
}

void CheckPose(const WorldEntity* entity) {
    if (EngineStateRecord* record = GetEngineStateRecord(entity)) ++record->poseChecks;
}

int32_t BaseTest(const WorldEntity* entity, int32_t which) {
    const EngineStateRecord* record = GetEngineStateRecord(entity);
    // The range test must precede the shift, which is undefined for negative counts or 32 and up.
    if (record == nullptr || which < 0 || which > 31) return 0;
    return static_cast<int32_t>(record->baseTestAnswers >> which & 1u);
}

bool TestStateB(const WorldEntity* entity) {
    const EngineStateRecord* record = GetEngineStateRecord(entity);
    return record != nullptr && record->stateB != 0;
}

}  // namespace Entity
