// The character's activity record (an entry of the engine's indexed-record table naming what its
// current activity is about, raising leave and enter notices on those objects as it changes),
// the equip mode that picks an inventory item, and the parameter block the tracker hands over.

#include <cstring>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/table_parts.h"
#include "engine/actors/held_item.h"
#include "engine/core/game_time.h"
#include "engine/data/activity_postings.h"
#include "engine/data/name_key_table.h"
#include "engine/interaction/item_component.h"
#include "engine/world/app_questions.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "navigation/inventory.h"
#include "tasks/task_owner_table.h"
#include "world/tracker/character_tracker.h"
#include "world/tracker/tracker_queries.h"

namespace {

constexpr uint64_t kActivityNamespace = 0x89c3b07b545891f;
constexpr uint64_t kLeaveEvent = 0xf9f4f5e3415d8a14;
constexpr uint64_t kEnterEvent = 0x657681080dd90790;
constexpr int32_t kNoRecord = -1;
constexpr uint8_t kItemOverrideFlag = 0x08;  // itemStateFlags
constexpr int32_t kProperty188 = 188;
constexpr int32_t kReachProperty = 240;
constexpr uint64_t kPrimaryUserReach = 0x63e65c7ba6f672ee;
constexpr uint64_t kSecondaryUserReach = 0xd49353466aeb391a;
constexpr uint32_t kItemFlag4 = 0x10;  // the definition's item flags
// The same bit of definition->flags that kItemFlag4 names, so HeldItemFlag4 and the shared reach
// in GetHeldItemReach answer to one definition bit.
constexpr uint32_t kSharedReachFlag = 0x10;
// These bits are tested in the 64-bit flagWord, so the shifted one must be a uint64_t: shifting a
// plain int by 32 or more is undefined.
constexpr uint64_t kForcedHolderBitA = uint64_t{1} << 32;
constexpr uint64_t kForcedHolderBitB = uint64_t{1} << 51;
constexpr uint64_t kOwnReachBit = uint64_t{1} << 55;
constexpr uint8_t kReachItemKind = 20;
// Use phases 5 to 10 are the active ones; 0, 2, 6 and 8 the idle ones.
constexpr int32_t kFirstActivePhase = 5;
constexpr int32_t kLastActivePhase = 10;
// Bits 0, 2, 6 and 8 add up as 1 + 4 + 64 + 256 = 325. Phases 6 and 8 also lie in the 5 to 10
// range, so a phase can be active and idle at once and neither test is the other's opposite.
constexpr uint32_t kIdlePhaseMask = 325;
// The reach a secondary user of a shared-reach item keeps without a reach property.
constexpr Vec4 kDefaultItemReach{1.0f, 1.0f, 1.0f, 0.0f};

const HeldItem* HeldItemOf(const Character* c) {
    return static_cast<const HeldItem*>(c->GetHeldItem());
}

const UseState* HeldUseState(const Character* c) {
    const HeldItem* item = HeldItemOf(c);
    return item != nullptr ? HeldItem::GetUseState(item, c) : nullptr;
}

// Yields 0 for a missing item or definition, so callers can mask the result straight away and read
// the flags as unset.
uint64_t DefinitionBits(const HeldItem* item) {
    return item != nullptr && item->definition != nullptr ? item->definition->flagWord : 0;
}

Vec4 Splat(float value) {
    return Vec4{value, value, value, 0.0f};
}

uint64_t ScriptIdOf(const WorldEntity* entity) {
    return entity != nullptr ? entity->scriptId : 0;
}

// Tells the object's table, when it keeps one, of the activity with its four values.
void Tell(const void* object, ActivityTable* target, uint64_t eventId, uint64_t pointerKey, uint64_t own,
          uint64_t tracked) {
    if (target == nullptr) return;
    Activity::Notify(object, eventId);
    const uint64_t values[4] = {reinterpret_cast<uintptr_t>(object), pointerKey, own, tracked};
    Activity::PostValues(target, values, 4);
}

// The old object's leave notice: the tracker lets go of a binding of this character first.
void LeaveOld(const Character* c, const ActivityRecord* record, uint64_t own, uint64_t tracked) {
    CharacterTracker* tracker = GetCharacterTracker();
    EntityHandle bound;
    // The binding is dropped only if it is this character's, so another character's binding
    // survives. This comes before the object is looked up, hence it also happens for an object
    // that ActivityObjects has no entry for.
    if (tracker != nullptr && *GetBoundObjectHandleIfActive(tracker, &bound) == c->GetHandle())
        ClearBoundObjectHandle(tracker);
    const ActivityObject* info = ActivityObjects::Find(record->object);
    if (info != nullptr)
        Tell(record->object, info->leaveTarget, kLeaveEvent, record->pointerKey, own, tracked);
}

// The new object's enter notice; a character near enough to its tracked target is bound first.
void EnterNew(const Character* c, const void* object, uint64_t pointerKey, const WorldEntity* trackedEntity,
              uint64_t own, uint64_t tracked) {
    const ActivityObject* info = ActivityObjects::Find(object);
    if (info == nullptr) return;
    const bool noLookupEntry = !c->HasDistinguishedLookupEntry();
    const bool trackedCharacter =
        trackedEntity != nullptr && Character::CastAny(const_cast<WorldEntity*>(trackedEntity)) != nullptr;
    CharacterTracker* tracker = GetCharacterTracker();
    // With a reach of 10 a tracked character at distance 8 is bound and one at 12 is not, while a
    // negative reach switches binding off. The enter notice below goes out either way.
    if (noLookupEntry && trackedCharacter && info->reach >= 0.0f && c->targetDistance <= info->reach &&
        tracker != nullptr)
        TryBindObjectHandle(tracker, c->GetHandle());
    Tell(object, info->enterTarget, kEnterEvent, pointerKey, own, tracked);
}

EquipmentComponent* EquipObjectFor(const Character* c, int32_t slot) {
    (void)slot;  // the table keeps one equipment component for every slot
    return CharacterComponentTable::GetEquipmentObject(c->GetComponentTable());
}

}  // namespace

const void* Character::GetIndexedRecordObject(const Character* character) {
    const ActivityRecord* record = ActivityTable::Get(character->indexedRecordIndex);
    return record != nullptr ? record->object : nullptr;
}

// Returns a pointer into the record itself, not a copy, so it must not be kept past
// ReleaseIndexedRecord, and SetIndexedRecordObject changes the key behind it in place. Null covers
// both a missing record and a record with no object.
const uint64_t* Character::GetActivityValue(const Character* character) {
    const ActivityRecord* record = ActivityTable::Get(character->indexedRecordIndex);
    if (record == nullptr || record->object == nullptr) return nullptr;
    (void)ActivityTable::GetOwnerKey(character);
    return &record->pointerKey;
}

// References in the task owner table are cleared before the record is looked up, so that part also
// runs for a character that has no record.
void Character::ReleaseIndexedRecord(Character* character, bool clearReferences) {
    if (clearReferences) TaskOwnerTable::ClearReferencesTo(character);
    ActivityRecord* record = ActivityTable::Get(character->indexedRecordIndex);
    if (record == nullptr) return;
    // The name lives inside the record, so it is let go while the record is still allocated.
    ActivityTable::ReleaseName(&record->name);
    ActivityTable::Free(character->indexedRecordIndex);
    // Without this reset the character would keep the index of a record it has given back.
    character->indexedRecordIndex = kNoRecord;
}

// A key the registry does not know under kActivityNamespace is dropped and the old one stays. A
// character without a record still takes the key, and only the record's name is left out.
void Character::SetActivityKey(Character* character, uint64_t key) {
    if (key == character->activityKey || NameRegistry::GetGroup(kActivityNamespace, key) == nullptr) return;
    character->activityKey = key;
    if (ActivityRecord* record = ActivityTable::Get(character->indexedRecordIndex))
        ActivityTable::SetName(&record->name, key);
}

// Moves the record to a new object: leave notice for the old, enter notice for the new, then the
// record is rewritten. The wanted object is noted on the character first, so it is remembered even
// when there is no record to change.
void Character::SetIndexedRecordObject(Character* character, void* object) {
    character->indexedRecordObject = object;
    ActivityRecord* record = ActivityTable::Get(character->indexedRecordIndex);
    if (record == nullptr) return;
    const WorldEntity* tracked = GetTrackedEntity(character);
    const uint64_t own = character->scriptId;
    const uint64_t trackedId = ScriptIdOf(tracked);
    const uint64_t ownerKey = ActivityTable::GetOwnerKey(character);
    const uint64_t pointerKey = object != nullptr ? ActivityTable::MakeKey(object, ownerKey) : 0;
    // The record still holds the old object and pointer key here, and LeaveOld reads both, so the
    // writes at the end must not move up. Setting the same object again sends no notices and keeps
    // the two values, but still refreshes pointerKey.
    if (object != record->object) {
        if (record->object != nullptr) LeaveOld(character, record, own, trackedId);
        if (object != nullptr) EnterNew(character, object, pointerKey, tracked, own, trackedId);
        record->values[0] = -1.0f;
        record->values[1] = -1.0f;
    }
    if (object != nullptr) {
        const uint64_t key = ActivityObjects::KeyOf(object);
        // The start time follows the object's key, not its address: moving from one object to
        // another with the same key sends notices yet lets the time run on.
        if (key != record->objectKey) {
            record->startTime = TimeToSeconds(NowOf(character));
            record->objectKey = key;
        }
    } else {
        record->objectKey = 0;
        record->startTime = TimeToSeconds(kNeverTime);
    }
    record->pointerKey = pointerKey;
    record->object = object;
}

void Character::SetActivityParameters(Character* character, const ActivityParameters& parameters) {
    character->activityParameters = parameters;
}

void Character::ApplyEquipMode(Character* character) {
    switch (character->equipMode) {
        case kEquipNone:
            RequestItem(character, 0, 0, nullptr);
            return;
        case kEquipCarried:
            EquipFirstItemOfKind4(character, 0);
            return;
        case kEquipSecond:
            EquipFirstItemOfKind2(character, 0);
            return;
        default:
            return;
    }
}

uint32_t Character::GetEquipModeMask(const Character* character) {
    switch (character->equipMode) {
        case kEquipNone:
            return 1;
        case kEquipCarried:
            return 2;
        case kEquipSecond:
            return 4;
        default:
            return 0;
    }
}

EquipmentComponent* Character::SelectEquipItem(Character* character, int32_t slot) {
    EquipmentComponent* equipment = EquipObjectFor(character, slot);
    if (equipment == nullptr) return nullptr;
    const int32_t mode = character->equipMode;
    if (mode != kEquipNone && mode != kEquipCarried && mode != kEquipSecond) return equipment;
    const InventoryItem* item = mode == kEquipCarried  ? FindItemOfKind4(character)
                                : mode == kEquipSecond ? FindItemOfKind2(character)
                                                       : nullptr;
    // kEquipNone always lands here because its item is null, and the two other modes do when the
    // inventory has no item of their kind.
    if (item == nullptr) {
        equipment->SetState(0, false, true, 0.0f, 0);
        return equipment;
    }
    equipment->SetState(1, false, true, 0.0f, 0);
    equipment->AssignItem(item->id);
    return equipment;
}

bool Character::HeldItemHasProperty188(const Character* character) {
    const HeldItem* item = HeldItemOf(character);
    return item != nullptr && HeldItem::FindProperty(item, kProperty188, 0);
}

bool Character::HeldItemFlag4(const Character* character) {
    const HeldItem* item = HeldItemOf(character);
    return item != nullptr && item->definition != nullptr && (item->definition->flags & kItemFlag4) != 0;
}

bool Character::IsHeldItemUsePhaseActive(const Character* character) {
    const UseState* use = HeldUseState(character);
    if (use == nullptr) return false;
    const int32_t phase = UseState::GetPhase(use);
    return phase >= kFirstActivePhase && phase <= kLastActivePhase;
}

bool Character::IsHeldItemUsePhaseIdle(const Character* character) {
    const UseState* use = HeldUseState(character);
    if (use == nullptr) return false;
    const int32_t phase = UseState::GetPhase(use);
    return phase < 32 && ((kIdlePhaseMask >> phase) & 1u) != 0;
}

// One of three things suffices: the character's own override flag, either forced-holder bit on the
// item it holds, or a player's item with bit B whose holder is this character. Bit A counts only
// on the character's own item.
bool Character::IsItemOverrideOrForcedHolder(const Character* character) {
    if ((character->itemStateFlags & kItemOverrideFlag) != 0) return true;
    if ((DefinitionBits(HeldItemOf(character)) & (kForcedHolderBitA | kForcedHolderBitB)) != 0) return true;
    const AppFrameAnswers& answers = AppQuestions::FrameAnswers();
    for (int32_t i = 0; i < answers.playerCount && i < AppFrameAnswers::kMaxPlayers; ++i) {
        const WorldEntity* player = answers.players[i].Resolve();
        const auto* item = player != nullptr ? static_cast<const HeldItem*>(player->GetHeldItem()) : nullptr;
        if (item != nullptr && (DefinitionBits(item) & kForcedHolderBitB) != 0 &&
            HeldItem::GetHolder(item) == character)
            return true;
    }
    return false;
}

// The flag on the character changes even if it has no primary item; the item's component, when
// there is one, is told the same so the two agree. The casts are needed because | and ~ promote
// the byte to int.
void Character::SetItemOverride(Character* character, bool on) {
    character->itemStateFlags = on ? static_cast<uint8_t>(character->itemStateFlags | kItemOverrideFlag)
                                   : static_cast<uint8_t>(character->itemStateFlags & ~kItemOverrideFlag);
    ItemComponent* component =
        Entity::GetItemComponent(static_cast<const WorldEntity*>(character->GetPrimaryItem()));
    if (component != nullptr) ItemComponent::SetOverride(component, on, -1, 0);
}

// Looks for the most specific reach first: the item's property for this character's role, then the
// fixed default of a shared-reach item, then a reach of the character's own. A character that is
// both user A and user B counts as primary.
Vec4* Character::GetHeldItemReach(Vec4* out) const {
    const HeldItem* item = HeldItemOf(this);
    const bool primary = item != nullptr && HeldItem::GetUserA(item) == this;
    const bool secondary = item != nullptr && !primary && HeldItem::GetUserB(item) == this;
    const uint64_t role = primary ? kPrimaryUserReach : secondary ? kSecondaryUserReach : 0;
    Vec4 value;
    if (HeldItem::FindPropertyValue(item, kReachProperty, role, &value))
        return &(*out = HeldItem::PropertyToVector(value));
    if (secondary && item->definition != nullptr && (item->definition->flags & kSharedReachFlag) != 0)
        return &(*out = kDefaultItemReach);
    const bool kind20 = item != nullptr && item->kind == kReachItemKind;
    // With no item, or as secondary user of an item of another kind, the character gets its
    // default reach. The probe radius is left for an item of kind 20 in any role and for a primary
    // user whose item lacks bit 55.
    if (!kind20 && (!primary || (DefinitionBits(item) & kOwnReachBit) != 0))
        return &(*out = Splat(GetDefaultReach()));
    // The collision radius: the radius of the body the ground probe casts.
    return &(*out = Splat(GetProbeRadius()));
}

void Character::OnHeldItemMissing() {
    if (GetHeldItem() == nullptr) HeldItems::HandleMissingItem(this);
}

namespace {

// The player gets the kept stamp whatever the relation test said; other entities get now or never.
// A null entity does not match a missing player, since the null test comes first.
GameTime StampFor(const Character* c, const WorldEntity* entity, GameTime own, bool passes) {
    if (entity != nullptr && entity == GetPlayerCharacter()) return own;
    return passes ? NowOf(c) : kNeverTime;
}

}  // namespace

GameTime Character::GetStampForA(const Character* character, const WorldEntity* entity) {
    return StampFor(character, entity, character->playerTestStampA, character->TestPlayerRelationA(entity));
}

GameTime Character::GetStampForB(const Character* character, const WorldEntity* entity) {
    return StampFor(character, entity, character->playerTestStampB, character->TestPlayerRelationB(entity));
}

bool Character::IsHandleOfClass(const EntityHandle& handle, const ClassDescriptor* type) {
    const WorldEntity* entity = handle.Resolve();
    return entity != nullptr && type != nullptr && IsOfClass(entity->typeRecord, type);
}

bool Character::IsLiveTargetOfTrackedClass(const Character* character) {
    return Character::CastAny(GetTrackedEntity(character)) != nullptr;
}
