#include "behaviour/modules/behaviour_module57.h"

#include "character/variants/character_variants.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "events/sorted_key_vector.h"
#include "knowledge/actor_coordinator.h"

void ReportSearchLost(CharacterVariantA* character) {
    if (character == nullptr || character->reportByte == 0 || !character->boundCharacter.IsLive()) return;
    character->reportByte = 0;

    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    EntityHandle seenBy;
    bool many = false;
    if (coordinator != nullptr) {
        seenBy = ActorCoordinator::FindKeyedEntity(coordinator, kSearchSeenKey);
        many = ActorCoordinator::MemberCount(coordinator) - coordinator->reportedCount > 1;
    }
    const bool seen = seenBy.IsLive();
    const uint64_t event = seen || many ? kSearchLostSeenEvent : kSearchLostAloneEvent;

    // Two keys fit in the stack storage, so the vector never grows.
    KeyedValue inline_[32];
    LockedKeyVector values;
    values.vector.items = inline_;
    values.vector.capacity = 32;
    SortedKeyInsertResult result;
    const uint64_t keys[2] = {kSearchReporterKey, kSearchSeenValueKey};
    LockedKeyVector::InsertOrAssign(&values, &result, &keys[0], TypedValue::MakeKey(character->scriptId));
    if (seen) LockedKeyVector::InsertOrAssign(&values, &result, &keys[1], TypedValue::MakeInt(1));

    // Each context is built in place over a local of its own kind.
    EventService* service = EventService::Get();
    if (seen) {
        EventContext context;
        EventContext::ConstructForPair(&context, character->boundCharacter, seenBy, 0);
        EventService::RaiseFromContext(service, event, &context, &values, nullptr, 0);
    } else if (many) {
        EventContextWithNearby context;
        EventContext::ConstructWithNearby(&context, character->boundCharacter, 0, 1, nullptr);
        EventService::RaiseFromContext(service, event, &context, &values, nullptr, 0);
    } else {
        EventContextForEntity context;
        EventContext::ConstructForEntity(&context, character->boundCharacter, 0);
        EventService::RaiseFromContext(service, event, &context, &values, nullptr, 0);
    }
    SortedKeyVector::Free(&values.vector);
}
