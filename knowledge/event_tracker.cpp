#include "knowledge/event_tracker.h"

#include "character/class/character.h"
#include "engine/world/entity_queries.h"

bool IsEntityEligible(const EventTracker* /*tracker*/, const Character* character) {
    if (!character->ActionGateA() || character->GetBlockingRecord() != nullptr) return false;
    return Entity::AsActor(character->GetFallbackTrackedEntity()) != nullptr;
}
