// What a character writes of itself into its snapshot each frame: the handles and records
// others read instead of the character, its indices, its item state and the snapshot flags.
// The writer only reads the character.

#include "character/class/character_snapshot_writer.h"

#include <cmath>
#include <cstring>

#include "behaviour/behaviour_module.h"
#include "character/class/area_record.h"
#include "character/class/character.h"
#include "character/class/character_area.h"
#include "character/class/character_component_table.h"
#include "character/class/character_snapshot.h"
#include "character/class/character_type_ref.h"
#include "character/core/action_record.h"
#include "character/core/character_definition.h"
#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "components/character_component0.h"
#include "components/character_component19.h"
#include "components/character_component2.h"
#include "components/character_component27.h"
#include "components/character_component5.h"
#include "engine/data/data_loader.h"
#include "engine/interaction/item_entity.h"
#include "engine/interaction/object_registry.h"
#include "engine/navigation/link_object.h"
#include "engine/navigation/nav_query.h"
#include "engine/spatial/physics_body.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_notices.h"
#include "engine/world/entity_now.h"
#include "engine/world/registered_class.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "knowledge/events/event_post.h"
#include "options/local_player_team.h"
#include "tasks/task259c.h"
#include "tasks/task_controller.h"

namespace {

// The behaviour module whose recorded location the snapshot carries.
constexpr uint64_t kLocationModuleId = 0xa2410893a449b952;
// Below this squared length the approach has no direction.
constexpr float kApproachEpsilon = 1.0e-8f;
// How far short of the known radius the approach point stands, as a share of what is left.
constexpr float kApproachFactor = 1.0f;
// How recently the distinguished character must have known a character for bit 0.0.
constexpr float kKnownWithinSeconds = 2.0f;
constexpr int32_t kNoActionValue = 10;
constexpr float kNoActionFloat = 0.0f;
// The coordinator key of bit 3.5, and the type flag whose absence sets bit 4.2.
constexpr uint64_t kSnapshotKey = 0x3452d12a5fdb629e;
// Areas of kind 2 name the world object they stand for under this property.
constexpr uint8_t kAreaKindBits = 0x03;
constexpr uint8_t kObjectAreaKind = 2;
constexpr uint64_t kAreaObjectProperty = 0xa1c61651e42bb213;
// The coordinator mark of bit 0.6.
constexpr uint64_t kSnapshotMark = 0xcefe7301d3f21707;
// The two hand sockets, and the share of their sum that gives the point between them.
constexpr uint64_t kHandSocketA = 0xf170dca7466d11c1;
constexpr uint64_t kHandSocketB = 0x784a7089a57078e0;
constexpr Vec4 kHandPointShare{0.5f, 0.5f, 0.5f, 0.5f};
constexpr uint16_t kTypeFlagBit14 = 0x4000;
// Bit 1 of the character's first flag byte: the view option.
constexpr uint8_t kViewOption = 0x02;

void SetBit(CharacterSnapshot* s, int32_t byte, int32_t bit, bool on) {
    CharacterSnapshot::SetFlag(s, byte, bit, on);
}

CharacterComponent19* UsePointComponentOf(const Character* c) {
    return static_cast<CharacterComponent19*>(Character::GetComponentOfOwner(c, 19));
}

// Bit 0 of the slot-27 component's state byte: the override holds the character.
bool OverrideHolds(const Character* c) {
    const auto* node = dynamic_cast<const CharacterComponent27*>(Character::GetComponentOfOwner(c, 27));
    return node != nullptr && (node->stateA & CharacterComponent27::kStateAHolds) != 0;
}

// A character running the waiting task shows it with -1; any other task leaves the marker.
void WriteTaskMarker(const Character* c, CharacterSnapshot* s) {
    const TaskControllerBase* controller = c->taskController;
    const TaskNode* current =
        controller != nullptr ? TaskControllerBase::GetCurrentState(controller) : nullptr;
    if (current != nullptr && TaskNode::IsOfType(current, Task259C::StaticType())) s->taskMarker = -1;
}

// The world object a kind-2 area's definition names, or null.
const void* AreaObjectOf(const AreaHandle& handle) {
    const Area* area = AreaPool::Get(GetAreaPool(), handle);
    if (area == nullptr || (area->kind & kAreaKindBits) != kObjectAreaKind || area->definition == nullptr)
        return nullptr;
    const auto id = static_cast<uint64_t>(area->definition->GetInt(kAreaObjectProperty, 0));
    return id != 0 ? ObjectRegistry::Find(static_cast<uint32_t>(id)) : nullptr;
}

void WriteHandles(const Character* c, CharacterSnapshot* s) {
    const WorldEntity* fallback = Character::ResolveFallbackTrackedEntity(c);
    s->fallbackTrackedHandle = EntityHandle::FromEntity(fallback);
    Character::GetTrackedHandle(c, &s->trackedHandle);
    s->carrierHandle = c->carrierHandle.IsLive() ? c->carrierHandle : EntityHandle{};
    // The held item is the character's primary item entity while its carrier holds it.
    s->heldItemHandle = c->GetHeldItem() != nullptr ? c->primaryItem : EntityHandle{};
    if (c->areaRecord != nullptr) GetCharacterAreaHandle(c, &s->areaHandle);
    const CharacterComponent19* use = UsePointComponentOf(c);
    s->componentLink = EntityHandle{};
    if (use != nullptr) use->GetTarget(&s->componentLink);
    s->fallbackTrackedTeam = fallback != nullptr ? fallback->team : GetDefaultTeam();
    s->areaObject = nullptr;
    if (c->areaRecord != nullptr) s->areaObject = AreaObjectOf(s->areaHandle);
}

// The primary record's place, and the point short of it by its radius the character heads for.
void WritePrimaryRecord(const Character* c, CharacterSnapshot* s) {
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(c);
    s->primaryRecordLocation = LocationRef::Empty();
    if (record == nullptr) {
        s->primaryRecordStamp = kNeverTime;
        return;
    }
    record->GetLastSeenStamp(&s->primaryRecordStamp, -1);
    if (!record->IsValid() || !record->HasPosition()) return;
    HandleAndTransform known;
    record->GetPosition(&known);
    const Vec4 p = known.transform.position;
    s->primaryRecordLocation = LocationRef::At(p);
    s->knownPosition = p;
    s->validFlags |= CharacterSnapshot::kKnownPositionValid;
    s->primaryRecordRadius = p.w;
    const Vec4 from = c->transform.position;
    const Vec4 d{p.x - from.x, p.y - from.y, p.z - from.z, 0.0f};
    const float lengthSq = d.x * d.x + d.y * d.y + d.z * d.z;
    const float length = lengthSq < kApproachEpsilon ? 0.0f : std::sqrt(lengthSq);
    const float scale = lengthSq > kApproachEpsilon ? (length - p.w) * kApproachFactor / length : 0.0f;
    s->approachPoint = Vec4{from.x + d.x * scale, from.y + d.y * scale, from.z + d.z * scale, from.w};
    s->validFlags |= CharacterSnapshot::kApproachPointValid;
}

void WriteModuleLocation(const Character* c, CharacterSnapshot* s) {
    s->moduleLocation = LocationRef::Empty();
    s->moduleLocationAge = FLT_MAX;
    uint64_t id = 0;
    Character::GetActiveModuleId(c, &id);
    const BehaviourModule* module = Character::GetActiveModuleConst(c);
    if (id != kLocationModuleId || module == nullptr) return;
    LocationRef location;
    float seconds = 0.0f;
    if (!module->GetRecordedLocation(&location, &seconds)) return;
    s->moduleLocation = location;
    s->moduleLocationAge = seconds;
}

// The definition's values follow its key: a record changed behind the same key is not re-read.
void WriteDefinition(const Character* c, CharacterSnapshot* s) {
    const CharacterDefinition* definition = Character::GetDefinitionRecord(c);
    const int64_t key = static_cast<int64_t>(definition->key);
    if (key == s->definitionKey) return;
    std::memcpy(s->definitionValues, definition->flagBytes, sizeof(s->definitionValues[0]) * 2);
    s->definitionValues[2] = definition->secondFlagWord;
    s->baseFlagsB =
        static_cast<uint8_t>((s->baseFlagsB & ~0x20) | (definition->flagBytes[4] != 0 ? 0x20 : 0));
    s->definitionKey = key;
}

void WriteIndices(const Character* c, CharacterSnapshot* s) {
    s->rotation = c->transform.rotation;
    s->coordinatorIndex = c->coordinatorIndex;
    s->activeModuleIndex = Character::GetActiveModuleIndex(c);
    s->reportedModuleIndex = c->reportedModuleIndex;
    // The value after the record's 64-bit first word, and its sixth 32-bit word.
    const auto* action = static_cast<const ActionRecord*>(c->GetActionRecord());
    s->actionValue = action != nullptr ? action->actionValue : kNoActionValue;
    const CharacterComponent19* use = UsePointComponentOf(c);
    s->componentValue = use != nullptr ? use->GetUseCode() : 0;
    const KnowledgeEntryBase* secondary = Character::GetSecondaryKnowledgeRecord(c);
    s->secondaryRecordState.handle = EntityHandle{};
    s->secondaryRecordState.last = 0;
    if (secondary != nullptr) {
        HandleAndTransform known;
        secondary->GetPosition(&known);
        s->secondaryRecordState.handle = known.handle;
        s->secondaryRecordState.location = LocationRef::At(known.transform.position);
        s->secondaryRecordState.last = static_cast<uint32_t>(secondary->GetStateValue());
    }
    s->indexedRecordIndex = c->indexedRecordIndex;
    s->indexedRecordObject = Character::GetIndexedRecord(c);
    s->targetDistance = c->targetDistance;
    s->rootBonePosition = c->transform.position;
    s->actionFloat = action != nullptr ? action->actionFloat : kNoActionFloat;
    const Character::ItemState& item = c->itemState;
    std::memcpy(s->itemState.flags, item.flags, sizeof(item.flags));
    for (int32_t i = 0; i < 3; ++i) s->itemState.vectors[i] = item.vectors[i];
    s->itemState.value = item.value;
    s->itemState.tables[0] = item.tables[0];
    s->itemState.tables[1] = item.tables[1];
    s->itemState.code = item.code;
    s->itemState.id = item.id;
    const CharacterTypeRecord* type = c->typeRef.typeRecord;
    s->typeCode = type != nullptr ? type->typeCode : 0;
}

bool DistinguishedKnowsIt(const Character* c) {
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr || !IsOfClass(c->typeRecord, CharacterVariantD::Descriptor())) return false;
    if (c->IsSequenceOverridden() || c->GetBusyWith() != nullptr) return false;
    const CharacterComponent0* movement = CharacterComponentTable::GetMotionComponent(c->GetComponentTable());
    if (movement != nullptr && movement->IsLocked()) return false;
    return Character::IsEntityKnownWithin(c, player, kKnownWithinSeconds);
}

void WriteFlags(const Character* c, CharacterSnapshot* s) {
    SetBit(s, 0, 0, DistinguishedKnowsIt(c));
    SetBit(s, 0, 2, Character::IsKnowledgeSetFlag1(c));
    SetBit(s, 0, 3, Character::HasDistinguishedLookupEntry(c));
    SetBit(s, 0, 4, Character::HasMarkedDistinguishedLookupEntry(c));
    SetBit(s, 0, 5, Character::CanUseFeature(c));
    const EventPost* registry = Character::GetRegistryEntry(c);
    SetBit(s, 0, 6,
           registry != nullptr && registry->owner != nullptr &&
               ActorCoordinator::HasMarkFor(registry->owner, c, kSnapshotMark));
    SetBit(s, 0, 7, c->IsActionAllowed());
    SetBit(s, 1, 0, Character::IsStatusFlag3Set(c));
    SetBit(s, 1, 1, CharacterFrameRequest::Query(&c->frameRequest, 0));
    const auto* held = dynamic_cast<const CharacterComponent5*>(Character::GetComponentOfOwner(c, 5));
    SetBit(s, 1, 2, held != nullptr && CharacterComponent5::IsStateA(held));
    SetBit(s, 1, 3, held != nullptr && CharacterComponent5::IsStateB(held));
    const uint8_t interaction = Character::InteractionFlags(c);
    SetBit(s, 1, 4, (interaction & 0x10) != 0);
    SetBit(s, 1, 5, (interaction & 0x40) != 0);
    SetBit(s, 1, 6, (interaction & 0x20) != 0);
    SetBit(s, 1, 7, (interaction & 0x80) != 0);
    SetBit(s, 2, 0, (Character::BusyFlags3(c) & 0x01) != 0);
    const CharacterComponent19* use = UsePointComponentOf(c);
    SetBit(s, 2, 1, use != nullptr && use->IsEngaging());
    SetBit(s, 2, 2, c->IsStateFlagR());
    for (int32_t bit = 3; bit <= 5; ++bit) SetBit(s, 2, bit, false);
    SetBit(s, 2, 6, Character::IsDisengaged(c));
    SetBit(s, 2, 7, c->IsInOverrideState());
    SetBit(s, 3, 0, Character::IsModuleZeroActive(c));
    SetBit(s, 3, 1, c->IsInOverrideState() && OverrideHolds(c));
    SetBit(s, 3, 2, c->IsStateLocked());
    SetBit(s, 3, 3, c->IsStateFlagS());
    // Set first, so that a character without an area record counts as outside its area.
    SetBit(s, 3, 4, true);
    if (c->areaRecord != nullptr) SetBit(s, 3, 4, IsCharacterOutsideAssignedArea(c));
    const EventPost* entry = Character::GetRegistryEntry(c);
    if (entry != nullptr && entry->owner != nullptr)
        SetBit(s, 3, 5, ActorCoordinator::HasRole(entry->owner, c, kSnapshotKey));
    const CharacterProfileRecord* profile = CharacterTypeRef::GetRecord(&c->typeRef);
    SetBit(s, 4, 2, profile == nullptr || (profile->flags & kTypeFlagBit14) == 0);
    SetBit(s, 4, 5, Character::PassesScreenSizeTest(c, 0));
    SetBit(s, 4, 6, Character::PassesScreenSizeTest(c, 1));
    SetBit(s, 4, 7, c->IsStateBlockF());
    s->baseFlagsB = static_cast<uint8_t>((s->baseFlagsB & ~0x1c) | ((c->pathFlags & 0x01) != 0 ? 0x04 : 0) |
                                         (c->IsStateFlagQ() ? 0x08 : 0) | (c->IsStateFlagP() ? 0x10 : 0));
}

// The target state of a character with the view option that targets an interactive object:
// bit 3.7 that its kind is at most 1, bit 4.0 by the link component's transform mode. Without
// either, both bits keep what they held.
void WriteTargetState(const Character* c, CharacterSnapshot* s) {
    if ((c->flags & kViewOption) == 0) return;
    const auto* target = static_cast<const EngineObject*>(c->GetCurrentTarget());
    if (target == nullptr || InteractiveEntity::FromObject(target) == nullptr) return;
    SetBit(s, 3, 7, target->kind <= 1);
    const auto* link = dynamic_cast<const CharacterComponent2*>(Character::GetComponentOfOwner(c, 2));
    if (link == nullptr) return;
    if (link->mode == 0 || link->mode == 2) SetBit(s, 4, 0, true);
    if (link->mode == 1 || link->mode == 3 || link->mode == 4) SetBit(s, 4, 0, false);
}

// The point between the entity's two hand sockets; false when its socket set lacks either.
bool HandPointOf(const WorldEntity* entity, Vec4* out) {
    const EntityParameterSet* sockets = Entity::GetSocketSet(entity);
    Vec4 a{};
    Vec4 b{};
    if (sockets == nullptr || !EntityParameterSet::TryGet(sockets, kHandSocketA, &a) ||
        !EntityParameterSet::TryGet(sockets, kHandSocketB, &b))
        return false;
    *out = Vec4{(a.x + b.x) * kHandPointShare.x, (a.y + b.y) * kHandPointShare.y,
                (a.z + b.z) * kHandPointShare.z, (a.w + b.w) * kHandPointShare.w};
    return true;
}

// The navigation distance from the distinguished character's aim origin to this character;
// 0 without the distinguished character. Measured from this character's own query location,
// which only its own update prepares.
float PlayerNavDistance(const Character* c) {
    const Character* player = Character::CastAny(GetPlayerCharacter());
    if (player == nullptr) return 0.0f;
    Vec4 origin{};
    player->GetAimOrigin(&origin);
    Transform probe;
    c->GetProbeTransform(&probe);
    NavQuery::Context* context = NavQuery::Global();
    const auto from = static_cast<uint64_t>(static_cast<uint32_t>(c->id));
    NavQuery::PrepareLocation(context, from, origin, 0);
    uint8_t reached = 1;
    return NavQuery::PathDistance(context, from, NavPoint::Make(probe.position, {}), &reached);
}

// The subject of the entry is a character that has itself confirmed the distinguished
// character and would raise the alarm about it. Its knowledge is read under its own lock.
bool SubjectKnowsDistinguished(const KnowledgeEntryBase* entry, const EntityHandle& distinguished) {
    const Character* subject = Character::CastAny(entry->GetSubjectEntity());
    if (subject == nullptr || subject->knowledge == nullptr) return false;
    ActorKnowledge* theirs = subject->knowledge;
    theirs->Lock.LockShared();
    const KnowledgeEntryBase* about = ActorKnowledge::FindNewestByHandle(theirs, distinguished);
    const bool knows = about != nullptr && about->HasStateB() && about->IsAlertable();
    theirs->Lock.UnlockShared();
    return knows;
}

// How many of the character's current entries are about characters that know the
// distinguished character.
uint8_t KnowingCount(const Character* c, const EntityHandle& distinguished) {
    const ActorKnowledge* knowledge = c->knowledge;
    if (knowledge == nullptr) return 0;
    uint32_t count = 0;
    for (const KnowledgeEntryBase* entry = knowledge->Begin(); entry != knowledge->End();
         entry = entry->Next) {
        if (entry->IsCurrent() && SubjectKnowsDistinguished(entry, distinguished)) ++count;
    }
    return static_cast<uint8_t>(count < 255u ? count : 255u);
}

// The primary record's probe value for the character's probe transform; 0 without a record.
void WriteProbeValue(const Character* c, CharacterSnapshot* s) {
    s->probeValue = 0;
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(c);
    if (record == nullptr) return;
    Transform probe;
    c->GetProbeTransform(&probe);
    int32_t value = 0;
    record->WriteProbeValue(probe, &value);
    s->probeValue = static_cast<uint32_t>(value);
}

// What only characters with the view option and an event tracker write: their hand points,
// the paired entity's and its three flags.
void WriteViewMembers(const Character* c, CharacterSnapshot* s) {
    s->baseFlagsA = static_cast<uint8_t>(s->baseFlagsA & ~0x03);
    s->playerNavDistance = 0.0f;
    s->knowingCount = 0;
    if ((c->flags & kViewOption) == 0 || c->eventTracker == nullptr) return;
    if (const WorldEntity* player = GetPlayerCharacter())
        s->knowingCount = KnowingCount(c, player->GetHandle());
    EventTracker::GetPointA(c->eventTracker, &s->eventPointA);
    s->validFlags |= CharacterSnapshot::kEventPointAValid;
    if (HandPointOf(c, &s->handPointSelf)) s->validFlags |= CharacterSnapshot::kHandPointSelfValid;
    EventTracker::GetPointB(c->eventTracker, &s->eventPointB);
    s->eventPointValid |= 0x01;
    s->playerNavDistance = PlayerNavDistance(c);
    EntityHandle pairedHandle;
    const WorldEntity* paired = c->GetPairedHandle(&pairedHandle)->Resolve();
    if (paired == nullptr) return;
    if (HandPointOf(paired, &s->handPointPaired)) s->validFlags |= CharacterSnapshot::kHandPointPairedValid;
    const Character* pairedCharacter = Character::CastAny(const_cast<WorldEntity*>(paired));
    if (pairedCharacter == nullptr) return;
    uint8_t bits = static_cast<uint8_t>(s->baseFlagsA & ~0x23);
    if (pairedCharacter->IsCarried()) bits |= 0x20;
    if (pairedCharacter->IsVetoedByLink()) bits |= 0x02;
    if (pairedCharacter->IsStateFlagF()) bits |= 0x01;
    s->baseFlagsA = bits;
}

// The character's placement; while its target is a link, at the link's entry, or at its exit
// once the character has taken the link. Interactive objects share the link's kind, so one that
// is registered as such is never read as a link.
Transform SpatialTransformOf(const Character* c) {
    Transform place = c->transform;
    const auto* target = static_cast<const EngineObject*>(c->GetCurrentTarget());
    if (target == nullptr || target->kind != LinkObject::kLinkKind ||
        InteractiveEntity::FromObject(target) != nullptr)
        return place;
    const auto* link = static_cast<const LinkObject*>(target);
    place.position = LinkObject::IsUsingExit(link, c) ? LinkObject::GetExitLocation(link)->position
                                                      : LinkObject::GetEntryLocation(link)->position;
    return place;
}

}  // namespace

void WriteCharacterSnapshotMembers(const Character* character, CharacterSnapshot* snapshot) {
    WriteHandles(character, snapshot);
    WritePrimaryRecord(character, snapshot);
    WriteModuleLocation(character, snapshot);
    WriteDefinition(character, snapshot);
    WriteIndices(character, snapshot);
    WriteFlags(character, snapshot);
    WriteTargetState(character, snapshot);
    WriteTaskMarker(character, snapshot);
    WriteProbeValue(character, snapshot);
    WriteViewMembers(character, snapshot);
    // The polygon the character's body stands on, and where it stands in the spatial world.
    snapshot->spatialLayer =
        PhysicsBody::GetLayerValue(&character->physicsBody, PhysicsBody::kNavigationLayer);
    snapshot->spatialTransform = SpatialTransformOf(character);
    snapshot->pathResult = character->path;
}
