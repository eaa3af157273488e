// A character's one active request (a pooled record), its three prioritised slot pointers and
// the interactive object it is ordered to use.

#include "character/class/character.h"
#include "character/core/interactive_entity.h"
#include "engine/core/log.h"
#include "engine/interaction/interaction.h"
#include "engine/memory/profile_scope.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_targets.h"
#include "engine/world/pooled_records.h"
#include "navigation/inventory.h"
#include "options/near_object_notices.h"
#include "tasks/task_controller.h"

namespace {

// Bit 1 of the first flag byte: the character's full spawn parts.
constexpr uint8_t kFullPartsFlag = 0x02;
// Bit 4 of probeFlags: the character's use of objects is restricted.
constexpr uint8_t kRestrictedUse = 0x10;
// The object kinds the tests below single out. Plain objects are the fallback when no interaction
// point is near; a target-kind object is refused while it is the character's current target; a
// free-kind object needs no further test unless the character's use is restricted.
constexpr uint8_t kPlainKind = 0;
constexpr uint8_t kTargetKind = 1;
constexpr uint8_t kFreeKind = 9;
// How far around the character an object to use is looked for.
constexpr float kNearbySearchRadius = 3.0f;
// How far an interaction point to use is looked for, and the weight a found point's record
// carries.
constexpr float kPointSearchRadius = 3.0f;
constexpr float kFoundPointWeight = 1.0f;
// The nearby scan: at most so many objects, of kinds 0 and 2 (mask 5).
constexpr int32_t kNearbyGatherLimit = 128;
// A kind added to this mask also needs a branch in NotifyNearbyObjects, which would otherwise
// gather it, spend some of the 128 places on it and tell it nothing.
constexpr uint32_t kNotifiedKinds = 0x5;
constexpr uint8_t kSharedKind = 2;

// The result goes to a %s in the log, so a missing object or name becomes a text, not a null
// pointer.
const char* NameOf(const InteractiveEntity* object) {
    if (object == nullptr) return "(no object)";
    const char* name = InteractiveEntity::GetDisplayName(object);
    return name != nullptr ? name : "(unnamed object)";
}

}  // namespace

// The record must lie in the pool that GetPool returns, because the handle keeps its distance in
// bytes from the first record there: the third record gets twice the size of a record. A null
// record gives an empty handle.
PooledHandle* PooledHandle::Make(PooledHandle* out, const PooledRecord* record) {
    *out = PooledHandle{};
    if (record == nullptr) return out;
    const RecordPool* pool = PooledRecords::GetPool();
    out->pool = const_cast<RecordPool*>(pool);
    out->offset = static_cast<uint32_t>(reinterpret_cast<const char*>(record) -
                                        reinterpret_cast<const char*>(&pool->records[0]));
    out->generation = static_cast<uint32_t>(record->generation);
    return out;
}

PooledRecord* PooledHandle::Resolve(const PooledHandle& handle) {
    return PooledRecords::Resolve(static_cast<const RecordPool*>(handle.pool), handle.offset,
                                  static_cast<int32_t>(handle.generation));
}

void Character::StartRequest(Character* character, uint64_t value, int32_t kind) {
    // The hook runs while activeRequest still names the previous request, before that one is
    // released.
    character->OnStartRequest(value, kind);
    // A live request is let go first: overwriting its handle would leave its record in the pool.
    ReleaseActiveRequest(character);
    PooledRecord* record = PooledRecords::Create(kRequestType);
    if (record != nullptr) {
        record->value64 = value;
        record->value32 = static_cast<uint32_t>(kind);
    }
    // When no record could be created, Make receives null and the character is left with an empty
    // handle.
    PooledHandle::Make(&character->activeRequest, record);
}

PooledRecord* Character::GetActiveRequest(const Character* character) {
    PooledRecord* record = PooledHandle::Resolve(character->activeRequest);
    // The type is checked as well, so a handle that resolves to a record of another type counts as
    // no request.
    return record != nullptr && record->typeHash == kRequestType ? record : nullptr;
}

void Character::ReleaseActiveRequest(Character* character) {
    PooledRecords::Release(PooledHandle::Resolve(character->activeRequest));
    character->activeRequest = PooledHandle{};
}

void* Character::GetTopSlotPointer() const {
    // A higher index has the higher priority: with slots 0 and 2 set, slot 2 is returned, and slot
    // 0 only once slot 2 is zero.
    for (int32_t i = kSlotPointerCount - 1; i >= 0; --i)
        if (slotPointers[i] != 0) return reinterpret_cast<void*>(slotPointers[i]);
    return nullptr;
}

void Character::SetUsedObject(Character* character, const UsedObjectOrder& order) {
    InteractiveEntity* object = order.object;
    const uint32_t id = object != nullptr ? object->id : ObjectId::kNone;
    const char* name = character->GetNameText();
    // This check comes before any field is written, so an order for an unregistered object changes
    // nothing on the character.
    if (id == 0 || ObjectId::Resolve(id) == nullptr) {
        LogWarning("character %s: the object %s to use is not registered; not used", name, NameOf(object));
        return;
    }
    if (character->usedObject != 0 && ObjectId::Resolve(character->usedObject) != nullptr)
        LogWarning("character %s: an order to use an object was still held; the new order replaces it", name);
    if (!InteractiveEntity::AcceptsUser(object, character)) {
        LogWarning("character %s: the object to use refuses it; not used", name);
        return;
    }
    // A delayed order is only stored, as an id and not a pointer. Its interrupt argument is stored
    // too, so the current task goes on for now.
    if (order.delay != 0) {
        character->usedObject = id;
        character->usedObjectDelay = order.delay;
        character->usedObjectArgs[0] = order.firstArgument;
        character->usedObjectArgs[1] = order.secondArgument;
        character->usedObjectArgs[2] = order.interrupt;
        return;
    }
    // A zero id means no order is held. An immediate order clears the held one before use begins,
    // so the two can't both remain.
    character->usedObject = 0;
    character->usedObjectDelay = 0;
    character->usedObjectArgs[0] = character->usedObjectArgs[1] = character->usedObjectArgs[2] = 0;
    if (order.interrupt != 0 && character->taskController != nullptr)
        TaskControllerBase::CancelCurrent(character->taskController);
    BeginUse(character, object, order.firstArgument, order.secondArgument, 0.0f, 0);
}

// Each way of starting a use ends here. Nothing is tested, so callers must have asked AcceptsUser
// first. The arguments are written after the object's own BeginUse and so replace whatever that
// call leaves in those fields.
void Character::BeginUse(Character* character, InteractiveEntity* object, uint8_t firstArgument,
                         uint8_t secondArgument, float time, int32_t pointFlag) {
    InteractiveEntity::BeginUse(object, character);
    object->use.useArguments[0] = firstArgument;
    object->use.useArguments[1] = secondArgument;
    object->use.useBlendTime = time;
    object->use.usePointFlag = pointFlag;
    ++character->usesBegun;
}

// The objects around are told through the spatial context's gather, which this engine layer
// does not have yet; the scan's place and time are what the ticker's distance test reads.
void Character::NotifyNearbyObjects(Character* character) {
    static ProfileRecord profile{"nearby objects"};
    const uint64_t profileStart = ProfileScope::Begin(&profile);
    InteractiveEntity* near[kNearbyGatherLimit];
    const int32_t count =
        InteractiveEntity::GatherNear(character->transform.position, character->GetNotifyRadius(),
                                      kNotifiedKinds, near, kNearbyGatherLimit);
    for (int32_t i = 0; i < count; ++i) {
        if (near[i]->kind == kPlainKind) InteractiveEntity::NotifyNear(near[i], character);
        if (near[i]->kind == kSharedKind) NearObjectNotices::NotifyKind2(near[i], character);
    }
    ProfileScope::End(&profile, profileStart);
    // Stamp and position are set even when the gather finds nothing, so the next distance test
    // measures from this scan.
    character->nearbyScanStamp = NowOf(character);
    character->nearbyScanPosition = character->transform.position;
}

bool Character::UseNearestInteractionPoint(Character* character, float time, int32_t pointFlag) {
    InteractionRecord found;
    const uint16_t point =
        InteractionPoints::FindNearest(character->transform.position, kPointSearchRadius, &found);
    // Only the lack of a point leads to the search for a plain object, and that path begins the
    // use with a point flag of 0. A point whose object is gone or refuses ends the attempt.
    if (point == InteractionRecord::kNoPoint) return UseNearbyObjectOfKind(character, kPlainKind, time);
    const InteractionRecord record = InteractionRecord::FromPoint(point, kFoundPointWeight);
    InteractiveEntity* object = InteractiveEntity::FromId(record.objectId);
    if (object == nullptr || !InteractiveEntity::AcceptsUser(object, character)) return false;
    // The record is set only after the object has accepted, so a refused attempt leaves the
    // earlier one in place.
    SetInteractionRecord(character, record, false);
    BeginUse(character, object, 0, 0, time, pointFlag);
    return true;
}

bool Character::MayUseInteractive(const Character* character, const InteractiveEntity* object,
                                  const void* /*context*/) {
    if (object == nullptr) return false;
    const bool restricted = (character->probeFlags & kRestrictedUse) != 0;
    if (object->kind == kPlainKind && (character->flags & kFullPartsFlag) != 0) return false;
    if (object->kind == kTargetKind && character->GetCurrentTarget() == object) return false;
    // The order of tests matters here: an unrestricted character may use a free-kind object
    // without IsUsableBy being asked. A restricted one falls through and needs both use control
    // and the object's consent.
    if (object->kind == kFreeKind && !restricted) return true;
    if (restricted && !character->HasUseControl()) return false;
    return InteractiveEntity::IsUsableBy(object, character);
}

bool Character::UseNearbyObjectOfKind(Character* character, uint32_t kind, float time) {
    // Without this test the cast to 8 bits would turn kind 256 into 0 and search for plain
    // objects.
    if (kind > UINT8_MAX) return false;
    InteractiveEntity* object = InteractiveEntity::FindNearest(
        character->transform.position, static_cast<uint8_t>(kind), kNearbySearchRadius);
    // Only the nearest object is asked; if it refuses, one farther away is not tried.
    if (object == nullptr || !InteractiveEntity::AcceptsUser(object, character)) return false;
    BeginUse(character, object, 0, 0, time, 0);
    return true;
}

void Character::RefreshInventoryItems(Character* character) {
    Inventory* inventory = character->inventory;
    if (inventory == nullptr) return;
    // The count is read again on each round, so the loop ends correctly if a refresh shortens the
    // list.
    for (int32_t i = 0; i < Inventory::GetItemCount(inventory); ++i)
        Inventory::GetItem(inventory, i)->Refresh();
}
