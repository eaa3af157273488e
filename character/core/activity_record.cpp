// The character's activity record (an entry of the engine's indexed-record table naming what its
// current activity is about, raising leave and enter notices on those objects as it changes),
// the equip mode that picks an inventory item, and the parameter block the tracker hands over.

#include <cstring>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/table_parts.h"
#include "engine/core/game_time.h"
#include "engine/world/activity_postings.h"
#include "engine/world/entity_now.h"
#include "engine/world/name_key_table.h"
#include "navigation/inventory.h"
#include "world/tracker/character_tracker.h"
#include "world/tracker/tracker_queries.h"

namespace {

constexpr uint64_t kActivityNamespace = 0x89c3b07b545891f;
constexpr uint64_t kLeaveEvent = 0xf9f4f5e3415d8a14;
constexpr uint64_t kEnterEvent = 0x657681080dd90790;
constexpr int32_t kNoRecord = -1;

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

const uint64_t* Character::GetActivityValue(const Character* character) {
    const ActivityRecord* record = ActivityTable::Get(character->indexedRecordIndex);
    if (record == nullptr || record->object == nullptr) return nullptr;
    (void)ActivityTable::GetOwnerKey(character);
    return &record->pointerKey;
}

void Character::ReleaseIndexedRecord(Character* character, bool clearReferences) {
    (void)clearReferences;  // the owner's table of task entries that holds references is not kept here
    ActivityRecord* record = ActivityTable::Get(character->indexedRecordIndex);
    if (record == nullptr) return;
    ActivityTable::ReleaseName(&record->name);
    ActivityTable::Free(character->indexedRecordIndex);
    character->indexedRecordIndex = kNoRecord;
}

void Character::SetActivityKey(Character* character, uint64_t key) {
    if (key == character->activityKey || NameRegistry::GetGroup(kActivityNamespace, key) == nullptr) return;
    character->activityKey = key;
    if (ActivityRecord* record = ActivityTable::Get(character->indexedRecordIndex))
        ActivityTable::SetName(&record->name, key);
}

void Character::SetIndexedRecordObject(Character* character, void* object) {
    character->indexedRecordObject = object;
    ActivityRecord* record = ActivityTable::Get(character->indexedRecordIndex);
    if (record == nullptr) return;
    const WorldEntity* tracked = GetTrackedEntity(character);
    const uint64_t own = character->scriptId;
    const uint64_t trackedId = ScriptIdOf(tracked);
    const uint64_t ownerKey = ActivityTable::GetOwnerKey(character);
    const uint64_t pointerKey = object != nullptr ? ActivityTable::MakeKey(object, ownerKey) : 0;
    if (object != record->object) {
        if (record->object != nullptr) LeaveOld(character, record, own, trackedId);
        if (object != nullptr) EnterNew(character, object, pointerKey, tracked, own, trackedId);
        record->values[0] = -1.0f;
        record->values[1] = -1.0f;
    }
    if (object != nullptr) {
        const uint64_t key = ActivityObjects::KeyOf(object);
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
    if (item == nullptr) {
        equipment->SetState(0, false, true, 0.0f, 0);
        return equipment;
    }
    equipment->SetState(1, false, true, 0.0f, 0);
    equipment->AssignItem(item->id);
    return equipment;
}
