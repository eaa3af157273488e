#include "knowledge/event_tracker.h"

#include "character/class/character.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_queries.h"

namespace {

void SetItemPreference(EventTracker* tracker, const Character* character, int32_t preference) {
    if (tracker->itemPreference == preference) return;
    tracker->itemPreference = preference;
    tracker->itemPreferenceStamp = NowOf(character);
    tracker->itemUseCount = 0;
}

}  // namespace

void EventTracker::PreferKind4Item(EventTracker* tracker, const Character* character) {
    SetItemPreference(tracker, character, kPreferKind4);
}

void EventTracker::PreferUsableItem(EventTracker* tracker, const Character* character) {
    SetItemPreference(tracker, character, kPreferUsable);
}

void EventTracker::SyncItemPreference(EventTracker* tracker, const Character* character) {
    const InventoryItem* held = character->GetCurrentItem();
    if (held == nullptr) return;
    if (held == Character::FindReadyItemOfKind4(character)) {
        PreferKind4Item(tracker, character);
    } else if (held == Character::FindUsableItem(character)) {
        PreferUsableItem(tracker, character);
    }
}

InventoryItem* EventTracker::GetPreferredItem(const EventTracker* tracker, const Character* character) {
    if (tracker->itemPreference == kPreferKind4) return Character::FindReadyItemOfKind4(character);
    if (tracker->itemPreference == kPreferUsable) return Character::FindUsableItem(character);
    return nullptr;
}

bool IsEntityEligible(const EventTracker* /*tracker*/, const Character* character) {
    if (!character->ActionGateA() || character->GetBlockingRecord() != nullptr) return false;
    return Entity::AsActor(character->GetFallbackTrackedEntity()) != nullptr;
}

bool EventTracker::EvaluateTriggers(const EventTracker* tracker, const Character* character,
                                    const WorldEntity* other) {
    constexpr GameTime kScriptTriggerSpan = GameTime{150} << 32;
    if (tracker->triggerStamp != kNeverTime && NowOf(character) - tracker->triggerStamp < kScriptTriggerSpan)
        return true;
    return other != nullptr && tracker->scriptEntityB.Resolve() == other;
}
