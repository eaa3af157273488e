// What the character interface reads of a character's type, body, request slot and task
// controller, and the small gates and procedures built on them.

#include <cstring>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/pose_values.h"
#include "character/core/character_definition.h"
#include "character/core/interactive_entity.h"
#include "components/character_component10.h"
#include "components/character_component2.h"
#include "engine/actors/component_table.h"
#include "engine/actors/held_item.h"
#include "engine/animation/animation.h"
#include "engine/bodies/parts_component.h"
#include "engine/data/name_key_table.h"
#include "engine/data/named_ref.h"
#include "engine/data/resource_name_list.h"
#include "engine/platform/session.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_type_hash.h"
#include "engine/world/world.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "navigation/tuning_record.h"
#include "tasks/task_controller.h"

namespace {

constexpr uint64_t kRecordGroup = 0x89c3b07b545891f;
constexpr uint8_t kFullPartsFlag = 0x02;  // bit 1 of entityFlags
constexpr uint8_t kBodyModeBit = 0x10;    // bit 4 of status byte 11
constexpr uint64_t kPlayerRequester = 0x333dc56ddffd8ea0;
constexpr uint8_t kRequestGateBit = 0x08;  // bit 3 of the behaviour record's flag byte
constexpr float kEngagedItemStance = 2.0f;

// Null while the character has no type record; each reader below supplies its own default for that
// case.
const CharacterTypeRecord* TypeOf(const Character* c) {
    return c->typeRef.typeRecord;
}

// Null stands both for an empty request slot and for a request of another kind, so callers test
// only once.
const TypedPayloadA9a0* A9a0Of(const Character* c) {
    return c->requestSlot != nullptr ? TypedPayloadA9a0::Cast(c->requestSlot) : nullptr;
}

const TypedPayload3419* Payload3419Of(const Character* c) {
    return c->requestSlot != nullptr ? TypedPayload3419::Cast(c->requestSlot) : nullptr;
}

// Reads a flag kept in the first byte of a record whose type isn't needed here. A missing record
// reads as 0, the same as a cleared flag.
uint8_t FirstByte(const void* record) {
    return record != nullptr ? *static_cast<const uint8_t*>(record) : 0;
}

template <typename T>
bool HasSlotComponent(const Character* c, int32_t slot) {
    return c->componentTable != nullptr &&
           dynamic_cast<const T*>(ComponentTable::Get(c->componentTable, slot)) != nullptr;
}

}  // namespace

// May stay null, in which case GetBodyKeyC returns the record's key unchanged.
Character::BodyKeyOverrideHook Character::bodyKeyOverrideHook = nullptr;

// Without a type the plain values and the key read as 0, while the scales read as 1.0, so
// multiplying by a scale changes nothing.
int32_t Character::GetTypeValueA(const Character* c) {
    const CharacterTypeRecord* type = TypeOf(c);
    return type != nullptr ? type->interfaceValues[0] : 0;
}

int32_t Character::GetTypeValueB(const Character* c) {
    const CharacterTypeRecord* type = TypeOf(c);
    return type != nullptr ? type->interfaceValues[1] : 0;
}

float Character::GetTypeScaleA(const Character* c) {
    const CharacterTypeRecord* type = TypeOf(c);
    return type != nullptr ? type->interfaceScales[0] : 1.0f;
}

float Character::GetTypeScaleB(const Character* c) {
    const CharacterTypeRecord* type = TypeOf(c);
    return type != nullptr ? type->interfaceScales[1] : 1.0f;
}

uint64_t Character::GetTypeKey(const Character* c) {
    const CharacterTypeRecord* type = TypeOf(c);
    return type != nullptr ? type->interfaceKey : 0;
}

const void* Character::LookupTypeRefRecord(const Character* c) {
    return NameRegistry::GetGroup(kRecordGroup, GetTypeRefKey(c));
}

bool Character::GetActiveScale(const Character* c, float* out) {
    *out = 0.0f;
    if (c->IsBusyState()) return false;
    *out = 1.0f;
    const CharacterTypeRecord* type = TypeOf(c);
    if (c->IsStateFlagH() && type != nullptr) *out = type->interfaceScales[c->IsInSecondaryState() ? 3 : 2];
    return *out > 0.0f;
}

uint64_t Character::GetBodyKeyA(const Character* c) {
    return c->bodyRecord != nullptr ? c->bodyRecord->keyA : 0;
}

uint64_t Character::GetBodyKeyB(const Character* c) {
    return c->bodyRecord != nullptr ? c->bodyRecord->keyB : 0;
}

// The hook also runs when there is no body record, and then receives key 0. In a networked session
// it is passed over and the record's own key stands.
uint64_t Character::GetBodyKeyC(const Character* c) {
    const uint64_t key = c->bodyRecord != nullptr ? c->bodyRecord->keyC : 0;
    if (bodyKeyOverrideHook == nullptr || IsNetworkedSession()) return key;
    return bodyKeyOverrideHook(c, key);
}

// The stance value is written first as the fallback. The name is converted into a local, so a
// failed conversion can't disturb that fallback.
int32_t* Character::GetEnumFromName(const Character* c, int32_t* out) {
    *out = c->GetStanceEnumValue();
    int32_t converted = 0;
    if (c->bodyRecord != nullptr && NameHashToEnum(&converted, c->bodyRecord->nameKey)) *out = converted;
    return out;
}

const void* Character::GetSecondDefinitionRecord(const Character* c) {
    return c->taskController != nullptr ? NamedRef::Get(&c->taskController->secondDefinitionRef) : nullptr;
}

uint64_t Character::GetSecondaryDefinitionName(const Character* c) {
    return c->taskController != nullptr ? c->taskController->secondaryDefinitionName : 0;
}

// A zero name means no definition, so the registry isn't searched for it.
const void* Character::LookupSecondaryDefinition(const Character* c) {
    const uint64_t name = GetSecondaryDefinitionName(c);
    return name != 0 ? NameRegistry::GetGroup(kRecordGroup, name) : nullptr;
}

// Points into the behaviour state itself, so the result is good only as long as that state lives.
const void* Character::GetBehaviourReference(const Character* c) {
    return c->behaviourState != nullptr ? &c->behaviourState->approachSettingsRef : nullptr;
}

uint64_t Character::GetBehaviourValueA(const Character* c) {
    return c->behaviourState != nullptr ? c->behaviourState->startValue : 0;
}

uint64_t Character::GetBehaviourValueB(const Character* c) {
    return c->behaviourState != nullptr ? c->behaviourState->secondStartValue : 0;
}

// The two bytes come from different payload kinds in the same request slot, so each reader answers
// 0 when the slot holds the kind it doesn't read.
bool Character::HasRequestDefinitionFlag(const Character* c) {
    return GetRequestDefinitionByte(c) != 0 || GetRequestPayloadByte(c) != 0;
}

uint8_t Character::GetRequestDefinitionByte(const Character* c) {
    const TypedPayloadA9a0* payload = A9a0Of(c);
    // This payload holds a reference to its definition, whereas the other kind holds a name that
    // GetRequestPayloadByte looks up in the registry.
    return payload != nullptr ? FirstByte(NamedRef::Get(&payload->definition)) : 0;
}

uint8_t Character::GetRequestPayloadByte(const Character* c) {
    const TypedPayload3419* payload = Payload3419Of(c);
    if (payload == nullptr) return 0;
    return FirstByte(NameRegistry::GetGroup(kRecordGroup, payload->definitionName));
}

// A payload of the first kind decides alone, even if its target is an empty handle. Without one, a
// character with the full parts flag targets the player, and any other gets an empty handle.
EntityHandle* Character::GetRequestTargetHandle(const Character* c, EntityHandle* out) {
    *out = EntityHandle{};
    if (const TypedPayloadA9a0* payload = A9a0Of(c)) {
        *out = payload->target;
        return out;
    }
    if ((c->flags & kFullPartsFlag) == 0) return out;
    if (const WorldEntity* player = GetPlayerCharacter()) *out = EntityHandle::FromEntity(player);
    return out;
}

// The character's own name goes in before the type's, and is left out when zero. A missing type or
// type list ends the work with the own name already added.
void Character::AddResourceNames(const Character* c, ResourceNameList* names) {
    if (names == nullptr) return;
    uint64_t own = 0;
    if (*c->GetResourceName(&own) != 0) ResourceNameList::Add(names, own);
    const CharacterTypeRecord* type = TypeOf(c);
    if (type == nullptr || type->resourceNames == nullptr) return;
    for (int32_t i = 0; i < type->resourceNames->count; ++i)
        ResourceNameList::Add(names, type->resourceNames->keys[i]);
}

// Only the third scale follows the type; the others return to 1. Without a pose record nothing is
// done, and the entity's pose scalar is left alone too.
void Character::ResetAnimationScales(Character* c) {
    PoseRecord* pose = AnimationComponent::GetPoseRecord(Entity::GetAnimationComponent(c), 0);
    if (pose == nullptr) return;
    const CharacterTypeRecord* type = TypeOf(c);
    const float typeScale = type != nullptr ? type->poseScale : 1.0f;
    pose->scales[0] = 1.0f;
    pose->scales[1] = 1.0f;
    pose->scales[2] = typeScale;
    pose->scales[3] = 1.0f;
    SetEntityPoseScalarOne(c);
}

// The fixed 2.0 applies only when the item's definition has the engaging flag and this character
// is the item's user B. Holding such an item isn't enough; in all other cases the character's own
// stance value is returned.
float Character::GetItemStance(const Character* c) {
    const auto* item = static_cast<const HeldItem*>(c->GetHeldItem());
    if (item == nullptr) return c->GetStanceValue();
    const HeldItemDefinition* definition = HeldItem::GetDefinition(item);
    const bool engages =
        definition != nullptr && (definition->flags & HeldItemDefinition::kEngagesWhenUsed) != 0;
    return HeldItem::GetUserB(item) == c && engages ? kEngagedItemStance : c->GetStanceValue();
}

// The status bit records the character's own flag alone, while the parts' active mode also follows
// the carrier. With its own flag off and the carrier's bit set, the bit is cleared and the active
// mode is still 1.
void Character::RefreshBodyMode(Character* c) {
    PartsComponent* parts = Entity::GetPartsComponent(c);
    if (parts == nullptr) return;
    const bool on = c->GetBodyModeFlag() != 0;
    uint8_t& status = c->statusFlags[11];
    status = static_cast<uint8_t>(on ? status | kBodyModeBit : status & ~kBodyModeBit);
    const Character* carrier = Character::CastAny(c->carrierHandle.ResolveAndTouch());
    // The carrier's bit is read as its last refresh left it, so a carrier whose flag has just
    // changed must be refreshed before those it carries. The mode passes down one step only, since
    // the carrier's bit leaves out what its own carrier adds.
    if (carrier != nullptr && (carrier->statusFlags[11] & kBodyModeBit) != 0) {
        parts->activeMode = 1;
        return;
    }
    parts->activeMode = on ? 1 : 0;
}

// The order of the tests matters: the definition is read only after HasDefinitionRecord has said
// there is one.
bool Character::GetDefinitionFlagA(const Character* c) {
    return HasSlotComponent<CharacterComponent2>(c, 2) && HasDefinitionRecord(c) &&
           GetDefinitionRecord(c)->slot2Flag != 0;
}

bool Character::GetDefinitionFlagB(const Character* c) {
    const CharacterDefinition* definition = GetDefinitionRecord(c);
    return HasSlotComponent<CharacterComponent10>(c, 10) && definition != nullptr &&
           definition->slot10Flag != 0;
}

// Adds three status bits that refuse at once; with all of them clear, the base class gives the
// answer.
bool Character::CanStartAction() const {
    // Being carried stops an action too; the shared gate tests it.
    if ((statusFlags[3] & 0x01) != 0 || (statusFlags[6] & 0x40) != 0 || (statusFlags[9] & 0x08) != 0)
        return false;
    return CharacterBase::CanStartAction();
}

// A requester of the player's type is refused unless the behaviour state exists and has its gate
// bit set. A null requester doesn't count as the player and goes straight to the base class's
// test.
bool Character::CanAcceptRequest(const WorldEntity* requester) const {
    const bool fromPlayer = requester != nullptr && GetEntityTypeHash(requester) == kPlayerRequester;
    const bool gateOpen = behaviourState != nullptr && (behaviourState->flags & kRequestGateBit) != 0;
    if (fromPlayer && !gateOpen) return false;
    return CharacterBase::CanAcceptRequest(requester);
}

// Because out is a reference to an array, sizeof gives 20, the full size; with a plain pointer
// parameter it would give the pointer's size. The record must not be null.
uint8_t* Character::CopyRecordValue(const ValueRecord* record, uint8_t (&out)[20]) {
    std::memcpy(out, record->value, sizeof(out));
    return out;
}

// Operation 27 reads point B and operation 26 point A, so the letters run against the numbers.
Vec4* Character::ForwardOperation27(Vec4* out, const InteractiveEntity* object) {
    *out = InteractiveEntity::GetPointB(object);
    return out;
}

Vec4* Character::ForwardOperation26(Vec4* out, const InteractiveEntity* object) {
    *out = InteractiveEntity::GetPointA(object);
    return out;
}
