// The participant's remaining operations: its locked setters, the stop of a performance, the
// notices of its performer, its notifications and play time, its instance bookkeeping and the
// owner-side default start.

#include <cstring>

#include "engine/core/log.h"
#include "engine/events/sequencer.h"
#include "engine/interaction/spawned_object.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_queries.h"
#include "engine/world/messages.h"
#include "engine/world/relocate_pointer.h"
#include "engine/world/world.h"
#include "engine/world/world_groups.h"
#include "events/definition_records.h"
#include "events/event_entity_hooks.h"
#include "events/event_service.h"
#include "events/family_b_entity.h"
#include "events/family_b_performer.h"
#include "events/keyed_registries.h"
#include "events/participant_lookup.h"
#include "events/service/completion_record.h"
#include "options/frame_state.h"

// Any nonzero value makes AccumulatePlayTime log once per call while its performer has a detail;
// the play time itself does not depend on it.
uint8_t EventPlayTimeLog = 0;

namespace {

constexpr uint64_t kRoleNotice = 0xa89304e7942e9a1b;
constexpr uint64_t kEndNotice = 0xf9b32a7cca96617e;
constexpr uint64_t kHandoverWhileRunning = 0xa1ae0f2c8bfd6add;
constexpr uint64_t kHandover = 0x2111330a6931d857;
// Read from an instance's flags. SetInstance posts a handover when it leaves an instance with this
// bit, and ProgressNotice keeps the roles it was given when the bit is set.
constexpr uint32_t kRunningInstance = 0x04;
// NoteInstance ignores instances without this bit, and EndNotice announces a follow-up event just
// for instances that carry it.
constexpr uint32_t kActiveInstance = 0x08;
constexpr float kNotificationDefault = 0.0f;
// Play time counts in seconds.
constexpr float kPlayTimeFactor = 1.0f;
// The types whose progress makes the leading character the first role.
constexpr uint8_t kLeadingTypes[] = {22, 23, 24};
// Compared as a square, so 6 becomes 36. The test is strict, so a character at exactly this
// distance is not a partner.
constexpr float kPartnerRadius = 6.0f;
constexpr const char* kDisplayText = "event participant";
// The default-name table and the names started without it.
constexpr uint64_t kDefaultNameTable = 0xa7a777e0008f3176;
constexpr uint64_t kNoTableName = HashName64("participant.default");
constexpr uint64_t kFallbackName = HashName64("participant.fallback");
constexpr uint64_t kSharedTeamName = HashName64("participant.team");

// The character nearest the player's within the radius, other than the player's.
WorldEntity* FindEntityNearPlayer(float radius) {
    // Starting best at the squared radius folds the range test and the nearest test into one
    // comparison: with radius 6, a character at squared distance 25 is taken, and a later one must
    // then come below 25.
    struct Search {
        const WorldEntity* player;
        float best;
        WorldEntity* found;
    } search{GetPlayerCharacter(), radius * radius, nullptr};
    if (search.player == nullptr) return nullptr;
    ForEachInWorldList(
        nullptr, WorldGroup::Characters,
        [](WorldEntity* entity, void* context) {
            auto* s = static_cast<Search*>(context);
            // Returning true continues the walk. The player's own character must be skipped, since
            // its distance of zero would win over everyone else.
            if (entity == s->player) return true;
            const float d = DistanceSquared3(entity->transform.position, s->player->transform.position);
            if (d < s->best) {
                s->best = d;
                s->found = entity;
            }
            return true;
        },
        &search, 0);
    return search.found;
}

void SetBit(uint8_t& byte, uint8_t bit, bool on) {
    byte = on ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

// An owner that no longer resolves gives kNeverTime. The cooldown setters check IsLive first, so
// that they do not add seconds to that marker.
GameTime OwnerNow(const EntityHandle& owner) {
    const WorldEntity* entity = owner.Resolve();
    return entity != nullptr ? NowOf(entity) : kNeverTime;
}

bool IsLeadingType(uint8_t type) {
    for (uint8_t leading : kLeadingTypes)
        if (leading == type) return true;
    return false;
}

// Adds team + 1 to the hash number itself instead of hashing a numbered text: team 3 gives the
// hash plus 4. The extra 1 keeps team 0 apart from the shared name, which is the bare hash and
// serves team 5 and every team from 10 up.
uint64_t TeamName(uint8_t team) {
    if (team <= 4 || (team >= 6 && team <= 9)) return HashName64("participant.team") + team + 1;
    return kSharedTeamName;
}

// Posts the event to the game queue, then to each member of the instance, and once more for
// the owner when it was not a member.
void PostHandover(uint64_t event, const EventInstanceHandle& current, const WorldEntity* owner) {
    // The instance pointer in current is read without a test here, so the caller must have checked
    // it, as SetInstance does. A null owner is sent as id 0.
    const TypedValue ownerId = TypedValue::MakeKey(owner != nullptr ? owner->scriptId : 0);
    const TypedValue data = TypedValue::MakeKey(reinterpret_cast<uint64_t>(current.instance->data));
    const TypedValue id = TypedValue::MakeKey(static_cast<uint64_t>(current.instance->id.load()));
    EventQueue::PostNamed(GetGlobalMessageQueue(), event, ownerId, data, id);
    // Tracks whether the loop has already reached the owner, so that the owner gets one message of
    // its own whether or not it is a member.
    bool ownerWasMember = false;
    for (int32_t i = 0; i < EventInstance::MemberCount(&current); ++i) {
        WorldEntity* member = EventInstance::GetMember(&current, i);
        // A member index can yield no entity; that slot is passed over and the rest still get the
        // event.
        if (member == nullptr) continue;
        ownerWasMember = ownerWasMember || member == owner;
        PostNamedMessage(EntityHandle{}, GetGlobalMessageQueue(), event, member->GetHandle(), ownerId, data,
                         id);
    }
    if (owner != nullptr && !ownerWasMember)
        PostNamedMessage(EntityHandle{}, GetGlobalMessageQueue(), event, owner->GetHandle(), ownerId, data,
                         id);
}

}  // namespace

// ---- locked setters ----

void FamilyBEntity::SetOverrideRequestKey(uint64_t key) {
    EventLockScope lock;
    overrideRequestKey = key;
}

void FamilyBEntity::SetLevelLocked(int32_t value) {
    EventLockScope lock;
    // Values from 4 up all become kMaximumLevel, while 3 is stored as 3.
    level = value < 4 ? static_cast<uint8_t>(value) : kMaximumLevel;
}

void FamilyBEntity::SetHoldFlag(bool flag) {
    EventLockScope lock;
    SetBit(configFlags, kHoldFlag, flag);
}

void FamilyBEntity::SetCompanionRefreshSeconds(float seconds) {
    EventLockScope lock;
    companionRefreshSeconds = seconds;
}

void FamilyBEntity::SetEngineLink(uint64_t link) {
    EventLockScope lock;
    engineLink = link;
}

void FamilyBEntity::SetStartCooldown(float seconds) {
    EventLockScope lock;
    // The stamp is counted on the owner's clock, so without a live owner there is nothing to count
    // from and the earlier stamp stays.
    if (!owner.IsLive()) return;
    quietUntilStamp = OwnerNow(owner) + SecondsToClockTicks(seconds);
}

void FamilyBEntity::SetIdleCooldown(float seconds) {
    EventLockScope lock;
    // Same rule as SetStartCooldown, but on a separate stamp, so that the two waits can run side
    // by side.
    if (!owner.IsLive()) return;
    restUntilStamp = OwnerNow(owner) + SecondsToClockTicks(seconds);
}

void FamilyBEntity::AssignDefinitionLocked(uint64_t key) {
    EventLockScope lock;
    AssignDefinition(key, 1);
}

// StopPerformance takes no lock itself; this wrapper holds the event lock for the length of the
// stop.
void FamilyBEntity::StopPerformanceLocked() {
    EventLockScope lock;
    StopPerformance();
}

// ---- unlocked operations ----

void FamilyBEntity::SetStyleKeys(uint64_t a, uint64_t b, uint64_t c) {
    styleKeys[0] = a;
    styleKeys[1] = b;
    styleKeys[2] = c;
}

// The flag is kept in stateFlags even when there is no sequencer, so the wish is not lost; an
// existing sequencer gets its copy at once.
void FamilyBEntity::SetSequencerHold(bool flag) {
    SetBit(stateFlags, kSequencerHoldFlag, flag);
    if (sequencer != nullptr) sequencer->hold = flag ? 1 : 0;
}

// Hands a pending blockedUntil to OnBlockedUntil once and then zeroes it, zero meaning that
// nothing is pending. While the participant is held in place the value stays pending.
// AccumulatePlayTime delivers the same value when the performer starts to run, so whichever comes
// first uses it up.
void FamilyBEntity::ApplyBlockedUntil(uint64_t a, uint64_t b) {
    if (blockedUntil == 0 || (configFlags & kHeldInPlaceFlag) != 0) return;
    OnBlockedUntil(blockedUntil, a, b);
    blockedUntil = 0;
}

void FamilyBEntity::SetOwner(const EntityHandle& handle) {
    // The auxiliary object must be despawned before its handle is cleared, because the handle is
    // what leads to it. The performer below is treated differently: its handle is dropped, but the
    // object gets no despawn from here.
    if (WorldEntity* object = auxiliary.ResolveAndTouch()) SpawnedObject::Despawn(object);
    auxiliary.Clear();
    performer.Clear();
    // The linked flag belongs to the performer handle; SetOwner, StopPerformance and EndNotice
    // each clear the two together.
    stateFlags &= static_cast<uint8_t>(~kLinkedFlag);
    owner = handle;
}

void FamilyBEntity::Stop() {
    if (WorldEntity* object = auxiliary.ResolveAndTouch()) SpawnedObject::Despawn(object);
    auxiliary.Clear();
    StopPerformance();
    RespawnCompanion();
    // StopPerformance has reset the request already. This second reset comes after
    // RespawnCompanion, so that anything set in the request by that call does not outlive the
    // stop.
    FamilyBStartRequest::Reset(&startRequest, true);
}

void FamilyBEntity::StopPerformance() {
    // The flag stays set after this call. EndNotice reads it later and turns an end code of 0 into
    // kStartStopped, which is how a requested stop is told from a normal finish.
    configFlags |= kStopRequestedFlag;
    performer.Clear();
    stateFlags &= static_cast<uint8_t>(~kLinkedFlag);
    FamilyBStartRequest::Reset(&startRequest, true);
}

// Stores one pending notification per key and returns the value when it was stored. Key 0 marks a
// free slot, so it is refused, and a full table refuses a new key; both cases return 0.0, which
// looks the same as storing a value of 0.0.
float FamilyBEntity::QueueNotification(int32_t key, float value, int32_t argument) {
    if (key == 0) return kNotificationDefault;
    int32_t slot = -1;
    // The whole table is searched for the key before a free slot is considered. With keys 5, 0, 9,
    // a repeat of 9 overwrites slot 2, whereas a single pass taking the first free slot would put
    // a second 9 in slot 1.
    for (int32_t i = 0; i < kNotificationSlots && slot < 0; ++i)
        if (notifyKeys[i] == key) slot = i;
    for (int32_t i = 0; i < kNotificationSlots && slot < 0; ++i)
        if (notifyKeys[i] == 0) slot = i;
    if (slot < 0) return kNotificationDefault;
    notifyValues[slot] = value;
    notifyKeys[slot] = key;
    notifyArguments[slot] = argument;
    // Bit n stands for slot n, so slot 2 sets mask value 4. The one is 64 bits wide so that the
    // shift also holds for slots beyond 31.
    pendingMask |= uint64_t{1} << slot;
    return value;
}

void FamilyBEntity::NoteInstance(const EventInstanceHandle& noted) {
    EventLockScope lock;
    if (!noted.IsLive() || (noted.instance->flags & kActiveInstance) == 0) return;
    auto& ring = recentInstances;
    // A full ring gives up its oldest record first, so size stays within capacity and tail points
    // at a freed slot. With capacity 4 and head 3, head wraps to 0.
    if (ring.size == ring.capacity && ring.size > 0) {
        --ring.size;
        ring.head = (ring.head + 1) % ring.capacity;
    }
    // Records id, data address and frame time. There is no check for duplicates, so an instance
    // noted twice takes two records.
    ring.storage[ring.tail] = {static_cast<uint64_t>(noted.instance->id.load()),
                               reinterpret_cast<uint64_t>(noted.instance->data),
                               static_cast<uint64_t>(GetFrameTime())};
    ring.tail = ring.tail + 1 >= ring.capacity ? 0 : ring.tail + 1;
    ++ring.size;
}

// Resets the per-performance state for a newly chosen reference, then tells the two role entities
// about each other. The bookkeeping needs a complete reference; the role messages need a live
// instance and a value vector. Either half can be skipped without the other.
void FamilyBEntity::ProgressNotice(const DefinitionRef* reference, const EventInstanceHandle& noticed,
                                   LockedKeyVector* values) {
    EventLockScope lock;
    WorldEntity* ownerEntity = owner.ResolveAndTouch();
    if (reference != nullptr && reference->definition != nullptr && reference->detail != nullptr &&
        reference->entry != nullptr) {
        // Writes the used detail's index back into the shared entry, which the reference exposes
        // as const, hence the cast.
        const_cast<DefinitionEntry*>(reference->entry)->cursor = static_cast<int16_t>(reference->detailIndex);
        GameTime stamp = GetFrameTime();
        // kNeverTime is a reserved value. A real frame time that happens to equal it is moved on
        // by one tick, so that the use does not read as no use at all.
        if (stamp == kNeverTime) ++stamp;
        StampIndex::Set(reference->detail->useKey, stamp);
    }
    blockedUntil = 0;
    // Clearing the started flag makes AccumulatePlayTime wait until it sees the new performer
    // running before it counts again.
    configFlags &= static_cast<uint8_t>(~kPerformerStartedFlag);
    // Definition flag 10 holds the participant in place, which keeps blockedUntil pending in
    // ApplyBlockedUntil and AccumulatePlayTime. Without a definition the bit is cleared, so an
    // earlier hold does not carry over.
    SetBit(configFlags, kHeldInPlaceFlag,
           reference != nullptr && reference->definition != nullptr && reference->definition->HasFlag(10));
    // The copy is released at the single exit below, so an early return added in between would
    // leave it unreleased.
    EventInstanceHandle copy;
    EventInstanceHandle::Copy(&copy, noticed);
    if (copy.IsLive() && values != nullptr) {
        WorldEntity* first = LockedKeyVector::GetRoleEntity(0, values);
        WorldEntity* second = LockedKeyVector::GetRoleEntity(1, values);
        const uint8_t type = reference != nullptr ? reference->type : 0;
        // For the leading types the given roles are replaced while the instance is not yet
        // running. The owner becomes first. If the owner is the player's character, second is the
        // nearest character within the radius, or the player again if nobody is near; if the owner
        // is an ally, second is the player. For other owners second stays as given.
        if ((copy.instance->flags & kRunningInstance) == 0 && IsLeadingType(type)) {
            if (WorldEntity* leading = GetPlayerCharacter()) {
                first = ownerEntity;
                if (ownerEntity == leading) {
                    WorldEntity* near = FindEntityNearPlayer(kPartnerRadius);
                    second = near != nullptr ? near : leading;
                } else if (ownerEntity != nullptr &&
                           TeamRelations::AreAllied(ownerEntity->team, leading->team)) {
                    second = leading;
                }
            }
        }
        const TypedValue secondHandle =
            TypedValue::MakeHandle(second != nullptr ? second->GetHandle() : EntityHandle{});
        // The first role gets the owner's data record and the second's handle, while the second
        // gets just the first's handle. When one entity fills both roles it receives both
        // messages.
        if (first != nullptr)
            PostNamedMessage(EntityHandle{}, GetGlobalMessageQueue(), kRoleNotice, first->GetHandle(),
                             TypedValue::MakePointer(OwnerDataRecord(ownerEntity), 7), secondHandle);
        if (second != nullptr)
            PostNamedMessage(EntityHandle{}, GetGlobalMessageQueue(), kRoleNotice, second->GetHandle(),
                             TypedValue::MakeHandle(first != nullptr ? first->GetHandle() : EntityHandle{}));
    }
    EventInstanceHandle::Release(&copy);
}

void FamilyBEntity::EndNotice(const EventInstanceHandle& ended, int32_t code,
                              const EntityHandle& performerHandle) {
    // From here on a requested stop counts as a failure code, so it announces no follow-up event
    // and does reach the sequencer.
    if (code == 0 && (configFlags & kStopRequestedFlag) != 0) code = kStartStopped;
    EventInstanceHandle copy;
    EventInstanceHandle::Copy(&copy, ended);
    // A follow-up is announced after a normal end of an active instance whose template names a
    // next event; key 0 means there is none.
    if (code == 0 && copy.IsLive() && (copy.instance->flags & kActiveInstance) != 0 &&
        copy.instance->templateRecord.nextEventKey != 0) {
        const WorldEntity* ownerEntity = owner.Resolve();
        EventQueue::PostNamed(GetGlobalMessageQueue(), kEndNotice,
                              TypedValue::MakeKey(reinterpret_cast<uint64_t>(copy.instance->data)),
                              TypedValue::MakeKey(ownerEntity != nullptr ? ownerEntity->scriptId : 0),
                              TypedValue::MakeKey(copy.instance->rootKey));
    }
    if (code != 0) {
        // The sequencer is told by the performer's name key, so this has to run before the handle
        // is cleared, and it is skipped when the performer no longer resolves.
        if (const FamilyBPerformer* ending = FamilyBPerformer::Cast(performerHandle.Resolve()))
            EngineSequencer::End(sequencer, ending->definitionRef.nameKey, code);
    }
    // The fields are cleared before OnPerformanceEnded, so the callback finds the performance
    // already over and what it writes to them is not wiped here afterwards.
    performer.Clear();
    stateFlags &= static_cast<uint8_t>(~kLinkedFlag);
    playTime = 0.0f;
    blockedUntil = 0;
    OnPerformanceEnded(static_cast<uint64_t>(code), 0, 0);
    if (requestSlot.IsArmed()) EngineRequestSlot::Cancel(&requestSlot);
    EventInstanceHandle::Release(&copy);
}

void FamilyBEntity::AccumulatePlayTime(const char* nameText) {
    EventLockScope lock;
    const WorldEntity* entity = performer.Resolve();
    const auto* played = FamilyBPerformer::Cast(const_cast<WorldEntity*>(entity));
    // The first call that finds the performer running sets the started flag. The flag then holds
    // by itself, so counting continues even if the running bit drops, until ProgressNotice clears
    // it.
    if ((configFlags & kPerformerStartedFlag) == 0 && played != nullptr &&
        (played->stateWord & SpawnedPresenter::kRunning) != 0) {
        configFlags |= kPerformerStartedFlag;
        if (blockedUntil != 0 && (configFlags & kHeldInPlaceFlag) == 0) {
            OnBlockedUntil(blockedUntil, 0, 0);
            blockedUntil = 0;
        }
    }
    // Adds one whole step of the owner's clock, including in the call that set the flag. A second
    // call within the same step would count that step twice.
    if ((configFlags & kPerformerStartedFlag) != 0)
        playTime += static_cast<float>(TimeToSeconds(ClockOf(owner.Resolve())->elapsed)) * kPlayTimeFactor;
    if (EventPlayTimeLog != 0 && played != nullptr && played->definitionRef.detail != nullptr) {
        const WorldEntity* ownerEntity = owner.Resolve();
        LogToChannel(2, "%s plays for %.2f s",
                     ownerEntity != nullptr ? ownerEntity->GetDebugName() : "(no owner)",
                     static_cast<double>(PresentationValue()));
    }
    // The sequencer is driven on each call, also before the performer runs; until then it receives
    // an unchanged play time.
    EngineSequencer::Play(sequencer, playTime, nameText);
}

// Shifts by delta each of these pointers that lies inside the moved block, and leaves the others
// as they are.
void FamilyBEntity::Relocate(intptr_t delta, const void* begin, const void* end) {
    EventLockScope lock;
    MoveIfInside(sequencer, delta, begin, end);
    if (IsInsideBlock(startRequest.values.vector.items, begin, end)) {
        // The items pointer is shared under the vector's own lock, so it changes while that lock
        // is held exclusively. The range test comes first so that the lock is taken just when
        // there is something to change.
        startRequest.values.lock.LockExclusive();
        MoveIfInside(startRequest.values.vector.items, delta, begin, end);
        startRequest.values.lock.UnlockExclusive();
    }
    MoveIfInside(recentInstances.storage, delta, begin, end);
}

const char* FamilyBEntity::DisplayNameText(const char*) {
    return kDisplayText;
}

uint8_t FamilyBEntity::DefaultPriority(const WorldEntity*, const ResponseDefinition* definition) {
    return definition != nullptr && definition->HasFlag(15) ? 1 : 255;
}

void FamilyBEntity::SetInstance(const EventInstanceHandle& handle, std::source_location loc) {
    EventLockScope lock(loc);
    // Setting the same instance again does nothing, which avoids a false handover and a needless
    // removal and re-adding of the owner. Both pointer and id must match: the same record under
    // another id counts as a new instance.
    if (handle.instance == instance.instance && handle.id == instance.id) return;
    WorldEntity* ownerEntity = owner.ResolveAndTouch();
    const bool currentLive = instance.IsLive() && instance.instance->data != nullptr;
    // Posted while the old instance is still held and its member list is intact. The event depends
    // on what follows: one name if a live instance takes over, the other if the participant is
    // left without one.
    if (currentLive && (instance.instance->flags & kRunningInstance) != 0)
        PostHandover(handle.IsLive() ? kHandoverWhileRunning : kHandover, instance, ownerEntity);
    // Leaving must come before Assign, which overwrites the handle needed to reach the old member
    // list.
    if (ownerEntity != nullptr && instance.IsLive())
        EventInstance::RemoveMemberById(&instance, ownerEntity->scriptId);
    EventInstanceHandle::Assign(&instance, handle);
    if (ownerEntity != nullptr && instance.IsLive())
        EventInstance::AddMember(&instance, ownerEntity->scriptId);
}

void* FamilyBEntity::DefaultStart(WorldEntity* ownerEntity) {
    // A null owner leaves the table null and so takes the same path as a missing table.
    const auto* table = ownerEntity != nullptr
                            ? static_cast<const DefaultNameTable*>(NameRegistry::GetGroup(
                                  kDefaultNameTable, GetEventServiceShared()->primaryScopeKey, 0))
                            : nullptr;
    if (table == nullptr) return StartWithName(ownerEntity, kNoTableName, false);
    const int32_t state = OwnerStateBit(ownerEntity);
    if (state == 2) return StartWithName(ownerEntity, kFallbackName, false);
    // One counter serves all participants, so successive flagged characters step through the names
    // instead of repeating one.
    static uint32_t counter = 0;
    uint64_t picked = 0;
    // The loop does not stop at a match, so with several rows for one team the last one that
    // yields a nonnegative index decides.
    for (int32_t r = 0; r < table->rowCount; ++r) {
        const DefaultNameTable::Row& row = table->rows[r];
        const DefaultNameTable::List* list = state == 0 ? row.stateZero : row.stateOne;
        if (row.team != ownerEntity->team || list == nullptr || list->count <= 0) continue;
        int64_t index = -1;
        if (EventEntity::IsCharacter(ownerEntity) && (ownerEntity->stateFlags & 0x04) != 0) {
            // The mask keeps the index nonnegative when the counter grows large. With three names,
            // a counter of 4 picks entry 1.
            index = static_cast<int64_t>(++counter & 0x7fffffffu);
        } else if (const EntityDefinition* record = ownerEntity->definition) {
            index = record->nameIndex;
        } else {
            continue;
        }
        // A negative index picks nothing, and the modulo brings a larger one into the list, whose
        // count was checked above zero. If picked is still 0 at the end, the team name is used.
        if (index >= 0) picked = list->names[index % list->count];
    }
    return StartWithName(ownerEntity, picked != 0 ? picked : TeamName(ownerEntity->team), false);
}

// Turns the success flag into a pointer: the entity itself if the start worked, null if not.
void* StartWithName(WorldEntity* entity, uint64_t name, bool flag) {
    return EventEntity::StartNamed(entity, name, flag) ? entity : nullptr;
}

// Quietly does nothing if the id or key is 0, the id leads to no actor, or the actor has no
// participant.
void ApplyKeyToEntity(uint64_t entityId, uint64_t key) {
    if (entityId == 0 || key == 0) return;
    WorldEntity* entity = Entity::AsActor(World::FindEntityById(entityId));
    auto* participant = entity != nullptr ? static_cast<FamilyBEntity*>(entity->GetFamilyBEntity()) : nullptr;
    if (participant != nullptr) participant->ApplyKey(key);
}
