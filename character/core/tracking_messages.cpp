// The tracking messages of the character's handler: one records knowledge of an entity the
// message names, the other (re)starts the controller that follows the primary record.

#include "character/class/character.h"
#include "character/core/event_record_services.h"
#include "engine/core/services.h"
#include "engine/platform/session.h"
#include "engine/platform/stats.h"
#include "engine/platform/stats_service.h"
#include "engine/world/control_object.h"
#include "engine/world/engine_item.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "entities/events/event_message.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/tracked_record.h"
#include "navigation/tuning_record.h"
#include "tasks/controller_slots.h"

namespace {

constexpr uint64_t kRecordEntityMessage = 0xbedd23be330da460;
constexpr uint64_t kFollowPrimaryMessage = 0x7cd087c22c7feded;
constexpr uint64_t kFollowRecordController = 0x23dfcc0b7c7bb7dd;
constexpr uint64_t kSeekController = 0x8871e1d46b886b68;  // no primary record to follow
constexpr int32_t kRecordedEntityKind = 2;
constexpr float kRequestDuration = 1.0f;
// The kind of actor whose control object gives a control value.
constexpr uint64_t kControlledActorKind = 0xc9fe66aeeb131417;
// Event-record statistics: every kind-1 record, those from a definition, and the pair and the
// typed count that go with them; kind 2 is sampled where the character stands.
constexpr int32_t kStatsServiceId = 9;
constexpr uint64_t kRecordStat = 0x6ccc8ed3da909e78;
constexpr uint64_t kDefinitionRecordStat = 0x1fe9ad1a50cfefbe;
constexpr uint64_t kDefinitionPairA = 0x4991c02b33b0fcba;
constexpr uint64_t kDefinitionPairB = 0x54f7b2a72aa5fca9;
constexpr uint64_t kTypedRecordStat = 0x83a4630b30451c67;
constexpr const char* kAreaRecordSample = "area event record";
constexpr uint8_t kNoStatisticsBit = 0x20;    // the tuning record's statisticsFlags
constexpr uint8_t kUncountedTypeBit = 0x40;   // statusFlags byte 8
constexpr uint8_t kFromDefinitionBit = 0x08;  // the record's flags

EventRecordServices g_eventRecordServices;
EventRecordClassStep g_eventRecordClassStep = nullptr;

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

// The value of a character's control object; 0 without either.
int32_t ControlValueOf(const WorldEntity* entity) {
    const Character* character = Character::CastAny(const_cast<WorldEntity*>(entity));
    const ControlObject* control = character != nullptr ? character->GetControlObject() : nullptr;
    return control != nullptr ? control->GetValue() : 0;
}

// In a networked session the character looks at the actor it follows, or hands its control
// object the values of that actor and of the owner of the controlled entity.
void FollowInSession(Character* c, const NamedMessage* message) {
    const bool allowed = c->IsActionAllowed();
    WorldEntity* e = allowed ? c->GetFallbackTrackedEntity() : ArgEntity(message, 1);
    const WorldEntity* a = Character::CastAny(e);
    if (a != nullptr && !allowed) c->lookAtHandle = a->GetHandle();
    if (!allowed || c->GetControlObject() == nullptr) return;
    const int32_t x = a != nullptr && IsOfClass(a->typeRecord, TypeRegistry::Find(kControlledActorKind))
                          ? ControlValueOf(a)
                          : 0;
    const WorldEntity* controlled = ArgEntity(message, 0);
    const int32_t y = controlled != nullptr ? ControlValueOf(Entity::GetControlOwner(controlled)) : 0;
    Character::ApplyControlValues(c, x, y);
}

void FollowPrimaryRecord(Character* c, const NamedMessage* message) {
    if (IsNetworkedSession()) FollowInSession(c, message);
    ControllerRequest request;
    request.type =
        Character::GetPrimaryKnowledgeRecord(c) != nullptr ? kFollowRecordController : kSeekController;
    if (c->CanStartController() && c->controllerSlots != nullptr)
        ControllerSlots::ActivateInBothBanks(c->controllerSlots, 0, request, kRequestDuration);
    Character::UpdatePrimaryRecordNavFlag(c);
    Character::UpdateReferenceLocation(c);
    Character::ApplyOwnLookVariant(c);
}

void CountKindOneRecord(const Character* c, const EventMessage* record) {
    StatsService* stats = ServiceLocator::GetAs<StatsService>(kStatsServiceId);
    if (stats == nullptr) return;
    if (g_eventRecordServices.sendTwoKeyedEvents != nullptr)
        g_eventRecordServices.sendTwoKeyedEvents(stats, 1);
    StatsService::Notify(stats, 1, kRecordStat, 0);
    if ((record->flags & kFromDefinitionBit) != 0) {
        StatsService::Notify(stats, 1, kDefinitionRecordStat, 0);
        StatsService::NotifyPair(stats, 1, kDefinitionPairA, kDefinitionPairB, 0);
    }
    const CharacterTypeRecord* type = c->typeRef.typeRecord;
    if ((c->statusFlags[8] & kUncountedTypeBit) == 0 && type != nullptr && type->statisticsFlag != 0)
        StatsService::Notify(stats, 1, kTypedRecordStat, 0);
}

// A record from a live source counts, unless the character's tuning keeps it out of the
// statistics.
void NoteBaseStatistics(Character* c, const EventMessage* record) {
    WorldEntity* source = record->source.Resolve();
    if (source == nullptr) return;
    if (c->tuningRecord != nullptr && (c->tuningRecord->statisticsFlags & kNoStatisticsBit) != 0) return;
    if (record->kind == 1) CountKindOneRecord(c, record);
    if (record->kind == 2) Stats::Record(kAreaRecordSample, 1, c->transform.position);
    if (g_eventRecordServices.onEventRecord != nullptr) g_eventRecordServices.onEventRecord(record);
    // The source's secondary item is asked for its id, outside a networked session only.
    if (IsNetworkedSession()) return;
    const CharacterBase* sourceCharacter = CharacterBase::Cast(source);
    if (sourceCharacter == nullptr) return;
    if (const auto* item = static_cast<const WorldEntity*>(sourceCharacter->GetSecondaryItem()))
        Item::GetId(item);
}

}  // namespace

void Character::ApplyControlValues(Character* character, int32_t x, int32_t y) {
    if (ControlObject* control = character->GetControlObject()) control->ApplyValues(x, y);
}

bool SetEventRecordClassStep(EventRecordClassStep step) {
    g_eventRecordClassStep = step;
    return true;
}

bool SetEventRecordServices(const EventRecordServices& services) {
    g_eventRecordServices = services;
    return true;
}

const EventRecordServices& GetEventRecordServices() {
    return g_eventRecordServices;
}

void Character::NoteEventRecord(Character* c, const EventMessage* record, uintptr_t, uintptr_t) {
    NoteBaseStatistics(c, record);
    if (g_eventRecordClassStep != nullptr) g_eventRecordClassStep(c, record);
}

bool Character::HandleTrackingMessage(Character* character, NamedMessage* message) {
    if (message->id == kRecordEntityMessage) {
        RecordEntity(character, message);
        return false;
    }
    if (message->id != kFollowPrimaryMessage) return false;
    FollowPrimaryRecord(character, message);
    return true;
}
