// The tracking messages of the character's handler: one records knowledge of an entity the
// message names, the other (re)starts the controller that follows the primary record.

#include "character/class/character.h"
#include "engine/platform/session.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/tracked_record.h"
#include "tasks/controller_slots.h"

namespace {

constexpr uint64_t kRecordEntityMessage = 0xbedd23be330da460;
constexpr uint64_t kFollowPrimaryMessage = 0x7cd087c22c7feded;
constexpr uint64_t kFollowRecordController = 0x23dfcc0b7c7bb7dd;
constexpr uint64_t kSeekController = 0x8871e1d46b886b68;  // no primary record to follow
constexpr int32_t kRecordedEntityKind = 2;
constexpr float kRequestDuration = 1.0f;

WorldEntity* ArgEntity(const NamedMessage* message, int32_t index) {
    EntityHandle handle;
    return EventArg::GetHandle(message->Arg(index), &handle)->Resolve();
}

// The entity's place as knowledge keeps it: its world transform, at its probe point when it
// is a character.
HandleAndTransform PlaceOf(WorldEntity* entity) {
    HandleAndTransform place{entity->GetHandle(), entity->transform};
    if (const Character* c = Character::CastAny(entity)) {
        Transform probe;
        place.transform.position = c->GetProbeTransform(&probe)->position;
    }
    return place;
}

void RecordEntity(Character* c, const NamedMessage* message) {
    WorldEntity* s = Entity::CastToTrackable(ArgEntity(message, 0));
    if (s == nullptr) return;
    TrackedRecordB record;
    const GameTime now = NowOf(c);
    record.perception.subjectHandle = s->GetHandle();
    if (const Character* subject = Character::CastAny(s)) subject->GetMotionVector(&record.perception.facing);
    record.perception.lastPosition = PlaceOf(s);
    record.perception.lastPositionStamp = now;
    record.Stamp(now);
    record.perception.sourceHandle = c->GetHandle();
    record.kind = kRecordedEntityKind;
    if (c->knowledge != nullptr) c->knowledge->Perceive(&record);
}

void FollowPrimaryRecord(Character* c, const NamedMessage* message) {
    if (IsNetworkedSession()) {
        const bool allowed = c->IsActionAllowed();
        WorldEntity* e = allowed ? c->GetFallbackTrackedEntity() : ArgEntity(message, 1);
        const WorldEntity* a = Character::CastAny(e);
        if (a != nullptr && !allowed) c->lookAtHandle = a->GetHandle();
    }
    ControllerRequest request;
    request.type =
        Character::GetPrimaryKnowledgeRecord(c) != nullptr ? kFollowRecordController : kSeekController;
    if (c->CanStartController() && c->controllerSlots != nullptr)
        ControllerSlots::ActivateInBothBanks(c->controllerSlots, 0, request, kRequestDuration);
    Character::UpdatePrimaryRecordNavFlag(c);
    Character::UpdateReferenceLocation(c);
    Character::ApplyOwnLookVariant(c);
}

}  // namespace

bool Character::HandleTrackingMessage(Character* character, NamedMessage* message) {
    if (message->id == kRecordEntityMessage) {
        RecordEntity(character, message);
        return false;
    }
    if (message->id != kFollowPrimaryMessage) return false;
    FollowPrimaryRecord(character, message);
    return true;
}
