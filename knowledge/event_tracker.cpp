#include "knowledge/event_tracker.h"

#include "character/class/character.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_queries.h"

bool IsEntityEligible(const EventTracker* /*tracker*/, const Character* character) {
    if (!character->ActionGateA() || character->GetBlockingRecord() != nullptr) return false;
    return Entity::AsActor(character->GetFallbackTrackedEntity()) != nullptr;
}

bool EventTracker::EvaluateTriggers(const EventTracker* tracker, const Character* character, const WorldEntity* other) {
    constexpr GameTime kScriptTriggerSpan = GameTime{150} << 32;
    if (tracker->triggerStamp != kNeverTime && NowOf(character) - tracker->triggerStamp < kScriptTriggerSpan)
        return true;
    return other != nullptr && tracker->scriptEntityB.Resolve() == other;
}
