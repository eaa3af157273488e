// A character's passage through the world: entering it after the spawn, the end of its life
// and leaving it again, with every service it joined released.

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_run_counts.h"
#include "character/class/character_type_ref.h"
#include "character/core/character_slot_registry.h"
#include "character/variants/character_variants.h"
#include "engine/actors/slot_registry_notice.h"
#include "engine/animation/motion_channel.h"
#include "engine/core/phase_result.h"
#include "engine/data/data_loader.h"
#include "engine/events/event_record.h"
#include "engine/navigation/agent_registry.h"
#include "engine/platform/session.h"
#include "engine/platform/session_placement.h"
#include "engine/platform/stats.h"
#include "engine/spatial/area_volume.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/keyed_values.h"
#include "engine/world/messages.h"
#include "engine/world/placement_table.h"
#include "engine/world/position_notices.h"
#include "engine/world/world.h"
#include "engine/world/world_queries.h"
#include "entities/types/follower_visual_entity.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "events/sorted_key_vector.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/event_tracker.h"
#include "tasks/task_controller.h"
#include "world/world_entity_manager.h"

namespace {

constexpr uint64_t kPlacedFlagKey = 0xf4d008e48a4b699;
constexpr uint8_t kPlacedQueryFlag = 0x04;  // queryFlags bit 2
constexpr uint8_t kStartClipLifeFlag = 0x02;
constexpr uint8_t kPlacementDoneStepFlag = 0x08;

constexpr uint8_t kEndedMarkFlag = 0x20;  // recentMarkFlags bit 5
constexpr uint8_t kEarlyEndFlag = 0x08;   // originFlags bit 3
constexpr GameTime kEarlyEndSpan = GameTime{0x1e} << 32;
constexpr uint64_t kEndReportMessage = 0xc7d172ae317060a6;
constexpr uint64_t kEndedPairEvent = 0xf0d7e84b29543a2f;
constexpr uint64_t kLifecycleRecordMessage = 0xef0166791679f92d;
constexpr uint64_t kPlayerTeamEndMessage = 0x73bdb9bb0dad0738;
constexpr uint8_t kLinkedLiveMark = 0x01;     // markFlags bit 0
constexpr uint8_t kLinkedNoticeMark = 0x02;   // markFlags bit 1
constexpr uint8_t kKeepsOwnedObjects = 0x02;  // modeFlags bit 1
constexpr uint8_t kNoSlotStore = 0x01;        // lifeFlags bit 0
// Where lives end: the type's statistic and two of every character, and a notice at the place.
constexpr const char* kEndedStatistic = "characters.ended";
constexpr const char* kEndedHereStatistic = "characters.ended.here";
constexpr float kEndNoticeValue = 1.0f;
constexpr GameTime kEndNoticeSpan = GameTime{3000} << 32;
constexpr uint8_t kMotionKeptFrameFlag = 0x10;  // frameFlags bit 4: the frame still moves it
constexpr uint8_t kEndEventLifeFlag = 0x20;     // lifeFlags bit 5 (set at spawn)
constexpr uint8_t kEndEventRaisedLifeFlag = 0x40;
constexpr uint64_t kLifeEndedServiceEvent = 0x78129f32145016ed;
constexpr uint64_t kEndedNameFact = 0x8f01cb73ae66853c;
constexpr int32_t kEndFactCapacity = 32;
constexpr uint64_t kHeldObjectMessage = 0x601251b5d21ab46c;
constexpr float kHeldObjectSetting = 1.0f;

// The components that keep interface parts: slots 27 to 31.
constexpr int32_t kFirstInterfaceSlot = 27;
constexpr int32_t kLastInterfaceSlot = 31;

template <typename Visit>
void ForEachInterfaceComponent(const Character* character, Visit visit) {
    for (int32_t slot = kFirstInterfaceSlot; slot <= kLastInterfaceSlot; ++slot)
        if (auto* component = dynamic_cast<TableComponent*>(Character::GetComponentOfOwner(character, slot)))
            visit(component);
}

TypedValue Key(uint64_t value) {
    return TypedValue::MakeKey(value);
}

GameTime Now(const Character* character) {
    return (character->clock != nullptr ? character->clock : GetEntityClock())->now;
}

void LeaveAgentRegistry(Character* character) {
    if (character->navAgentInRegistry == 0) return;
    NavAgentRegistry::Unregister(character->navAgent.index);
    character->navAgentInRegistry = 0;
    character->navAgent.index = NavAgentRecord::kUnbound;
}

void LeaveCoordinatorUnlessReduced(Character* character) {
    if (character->IsReduced() || character->coordinatorIndex == -1) return;
    Character::LeaveCoordinator(character);
}

void ReleaseAreas(Character* character) {
    const AreaVolumeRef probe = character->probeArea;
    const AreaVolumeRef interaction = character->interactionArea;
    if (!probe.IsNone()) AreaVolumes::Leave(probe);
    if (!interaction.IsNone() && interaction != probe) AreaVolumes::Leave(interaction);
    character->probeArea = AreaVolumeRef{};
    character->interactionArea = AreaVolumeRef{};
}

// In a networked session the end goes out as an event record for the character's own handle.
void PostEndRecord(Character* character) {
    EventRecord record;
    record.key = Character::kLifeEndedEvent;
    record.subject = character->GetHandle();
    EventRecord::AddArg(&record, Key(character->scriptId));
    EventRecord::AddArg(&record, TypedValue::MakeInt(character->lastEventValue));
    EventRecord::AddArg(&record, Key(character->lastEventSourceId));
    EventRecord::AddArg(&record, TypedValue::MakeInt(character->GetLifecycleCode()));
    // The table's first pointTableMode words, as the array argument.
    TypedValue points;
    const EventArray array(character->pointTable, character->pointTableMode, sizeof(uint32_t));
    TypedValue::Assign(&points, &array);
    EventRecord::AddArg(&record, points);
    EventRecord::AddArg(&record, Key(character->lastEventKey));
    EventQueue::Post(GetGlobalMessageQueue(), 0, &record);
    Event::Destroy(&record);
}

void ReportEnd(Character* character) {
    TypedValue reply;
    const EntityHandle self = character->GetHandle();
    if (!IsNetworkedSession()) {
        SendNamedMessage(&reply, EntityHandle{}, kEndReportMessage, character->anchorEntity,
                         Key(character->lastEventSourceId), Key(character->lastEventKey));
        EventQueue::PostNamed(GetGlobalMessageQueue(), Character::kLifeEndedEvent, Key(character->scriptId),
                              Key(character->lastEventSourceId), Key(character->lastEventKey));
    } else {
        SendNamedMessage(&reply, EntityHandle{}, kEndReportMessage, character->anchorEntity,
                         TypedValue::MakeInt(character->lastEventValue), Key(character->lastEventSourceId),
                         Key(character->lastEventKey));
        PostEndRecord(character);
    }
    // The pair: the character and the entity its last event came from (empty when none lives).
    const WorldEntity* source = World::FindEntityById(character->lastEventSourceId);
    EventQueue::PostNamed(GetGlobalMessageQueue(), kEndedPairEvent, TypedValue::MakeHandle(self),
                          TypedValue::MakeHandle(source != nullptr ? source->GetHandle() : EntityHandle{}));
}

// The event service hears of the end with the character's effective name; a carrier's end is
// no end of a person, so its class is exempt.
void RaiseEndOnEventService(Character* character) {
    if (CharacterVariantB::CastAny(character) != nullptr) return;
    if ((character->lifeFlags & (kEndEventLifeFlag | kEndEventRaisedLifeFlag)) != kEndEventLifeFlag) return;
    KeyedValue storage[kEndFactCapacity];
    LockedKeyVector facts;
    facts.vector.items = storage;
    facts.vector.capacity = kEndFactCapacity;
    uint64_t name = 0;
    Character::GetEffectiveNameHash(character, &name);
    SortedKeyInsertResult inserted;
    LockedKeyVector::InsertOrAssign(&facts, &inserted, &kEndedNameFact, TypedValue::MakeKey(name));
    EventContextWithNearby context;
    EventContext::ConstructWithNearby(&context, character->GetHandle(), 1, 1, nullptr);
    EventService::RaiseFromContext(EventService::Get(), kLifeEndedServiceEvent, &context, &facts, nullptr, 0);
    SortedKeyVector::Free(&facts.vector);
}

void UpdateLinkedMarks(Character* character) {
    const bool live = character->GetLinkedEntityHandle().IsLive();
    character->markFlags = static_cast<uint8_t>(live ? character->markFlags | kLinkedLiveMark
                                                     : character->markFlags & ~kLinkedLiveMark);
    if (live && (character->markFlags & kLinkedNoticeMark) == 0) character->OnLinkedEntityLive();
}

constexpr uint32_t kStoredPointFlag = 0x20000;  // bit 1 of the behaviour record's third byte
constexpr int32_t kPlayerNoticeKind = 4;
constexpr int32_t kPlayerSeenKind = 2;
// The placement's value setting: the notice's value at the player and the distance a stored
// point must lie from the player to be kept.
constexpr float kPlacementSetting = 5.0f;
constexpr GameTime kPlayerNoticeSpan = GameTime{0x5dc} << 32;

// A placement the engine kept for the script id: the character stands where it was and takes
// back what it knew of the player.
void ApplyStoredPlacement(Character* character, const StoredPlacement& stored) {
    Transform::Assign(&character->transform, &stored.transform);
    character->PlaceAtTransform(stored.transform, stored.value, 1, 1);
    if (stored.count >= 1) character->RefreshAfterPlacement();
    if (character->behaviourState != nullptr)
        character->behaviourState->spawnTargetIndex = stored.targetIndex;
    const WorldEntity* player = GetPlayerCharacter();
    if (player != nullptr) {
        Character::SubmitTargetRecord(character, player->GetHandle(),
                                      stored.eventFlag != 0 ? kPlayerNoticeKind : kPlayerSeenKind);
        const Vec4& at = player->transform.position;
        if (stored.eventFlag != 0) PositionNotices::Post(at, kPlacementSetting, kPlayerNoticeSpan);
        // A stored point the player stands near is no point to go back to.
        const float dx = stored.point.x - at.x, dy = stored.point.y - at.y, dz = stored.point.z - at.z;
        const bool farFromPlayer = dx * dx + dy * dy + dz * dz > kPlacementSetting * kPlacementSetting;
        if (stored.pointFlag != 0 && farFromPlayer && character->behaviourState != nullptr) {
            character->behaviourState->flags |= kStoredPointFlag;
            character->behaviourState->targetPoint = stored.point;
        }
    }
    character->stepFlags |= kPlacementDoneStepFlag;
}

}  // namespace

bool Character::QueryKeyedFlag(uint64_t key, uint8_t* out, const void* /*argument*/) {
    *out = EntityKeyedValues::IsTrue(GetKeyedValues(), key) ? 1 : 0;
    return *out != 0;
}

void Character::PlaceAtTransform(const Transform& placed, float /*value*/, int32_t /*a*/, int32_t /*b*/) {
    Transform::Assign(&transform, &placed);
}

PhaseResult* Character::OnEnterWorld(PhaseResult* out, const void* placement, const void* /*unused*/) {
    uint8_t placed = 0;
    QueryKeyedFlag(kPlacedFlagKey, &placed, placement);
    queryFlags = static_cast<uint8_t>((placed & 1) != 0 ? queryFlags | kPlacedQueryFlag
                                                        : queryFlags & ~kPlacedQueryFlag);
    ApplyMovementMode(movementMode);
    if (IsNetworkedSession()) {
        const auto* record = static_cast<const PlacementRecord*>(placement);
        if (record != nullptr && (record->flags & PlacementRecord::kPlacedBySession) != 0)
            SessionPlacement::PlaceCharacter(placement, tuningRecord, this);
        else
            SessionPlacement::RegisterCharacter(this, typeRef.key);
    }
    CharacterRunCounts::WatchEnterEvents();
    EventQueue::PostNamed(GetGlobalMessageQueue(), kEnteredWorldEvent, Key(scriptId));
    lifeFlags &= static_cast<uint8_t>(~kStartClipLifeFlag);
    CharacterBase::EnterStep(this, out, placement);
    if (!PhaseSucceeded(*out)) return out;
    CharacterRunCounts::NoteEnteredWorld();
    // The word beside the guarded array says whether the developer selected the character.
    guardedLock.LockShared();
    const bool selected = guardedCapacity != 0;
    guardedLock.UnlockShared();
    if (selected) OnDebugSelected();
    RefreshStampFlagB(this);
    RefreshStampFlagC(this);
    EnterWorldCoreStep(this);
    StoredPlacement stored;
    if (StoredPlacements::Find(scriptId, &stored)) ApplyStoredPlacement(this, stored);
    return out;
}

void Character::OnLifecycleEvent() {
    lifecycleEventTime = Now(this);
    CharacterRunCounts::NoteLifeEnded();
    Stats::Record(CharacterTypeRef::GetStaticDescriptor(&typeRef), 1, transform.position);
    Stats::Record(kEndedStatistic, 1, transform.position);
    Stats::Record(kEndedHereStatistic, 1, transform.position);
    PositionNotices::Post(transform.position, kEndNoticeValue, kEndNoticeSpan);
    if (!IsNetworkedSession())
        if (WorldEntityManager* manager = GetWorldEntityManager())
            WorldEntityManager::AddLifecycleId(manager, scriptId);
    if (motionChannel != nullptr && (QueryMotionStop() || (frameFlags & kMotionKeptFrameFlag) == 0))
        MotionChannel::Stop(motionChannel, 0, 0.0f);
    recentMarkFlags |= kEndedMarkFlag;
    StopModules(this);
    if (lifecycleEventTime - stateStamp <= kEarlyEndSpan) originFlags |= kEarlyEndFlag;
    ReportEnd(this);
    ForEachInterfaceComponent(this, [](TableComponent* component) { component->OnOwnerEnd(); });
    Handle16::Release(&holdHandle);
    holdHandle.Clear();
    if (HasLifecycleRecord()) {
        TypedValue reply;
        SendNamedMessage(&reply, EntityHandle{}, kLifecycleRecordMessage, GetHandle());
    }
    linkedEntity.Clear();
    if (endRecordSet == 0) {
        endRecord = PickEndRecord(this);
        endRecordSet = 1;
    }
    // A character that gives notice of its own end leaves its items to the session.
    if (lifecycleNoticeByte == 0 && !IsNetworkedSession()) {
        ReleaseItemsAtEnd(this);
        PostItemEventsA(this);
    }
    if (lifecycleNoticeByte == 0 || IsNetworkedSession()) PostItemEventsB(this);
    if (TableComponent* second =
            GetComponentTable() != nullptr ? GetComponentTable()->GetSecondObject() : nullptr)
        second->OnOwnerEnd();
    if (registeredIndex != -1) SetIndexedRecordObject(this, nullptr);
    UpdateLinkedMarks(this);
    if (TableComponent* last =
            GetComponentTable() != nullptr ? GetComponentTable()->GetLastObject() : nullptr)
        last->OnOwnerEnd();
    RaiseEndOnEventService(this);
    if ((worldFlags & kPlayerTeamFlag) != 0) {
        TypedValue reply;
        const WorldEntity* player = GetPlayerCharacter();
        SendNamedMessage(&reply, EntityHandle{}, kPlayerTeamEndMessage,
                         player != nullptr ? player->GetHandle() : EntityHandle{}, Key(typeKey));
    }
    LeaveCoordinatorUnlessReduced(this);
    if (IsNetworkedSession()) LeaveAgentRegistry(this);
    SetInteractionRecord(this, InteractionRecord{}, false);
    ReleaseIndexedRecord(this, true);
}

int32_t Character::OnRemoveFromWorld(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {
    EventQueue::PostNamed(GetGlobalMessageQueue(), kLeftWorldEvent, Key(scriptId));
    WorldEntityManager* manager = GetWorldEntityManager();
    if ((keepFlags & kKeepServices) == 0) {
        TakePendingNavResult(this);
        ForEachInterfaceComponent(this, [](TableComponent* component) { component->OnOwnerRemoved(); });
        Handle16::Release(&holdHandle);
        holdHandle.Clear();
        StopModules(this);
        if (knowledge != nullptr) knowledge->ClearAll();
        delete eventTracker;
        eventTracker = nullptr;
        if (TableComponent* second =
                GetComponentTable() != nullptr ? GetComponentTable()->GetSecondObject() : nullptr)
            second->OnOwnerRemoved();
        if (WorldEntity* held = DetachHeldObject()) {
            TypedValue reply;
            SendNamedMessage(&reply, EntityHandle{}, kHeldObjectMessage, held->GetHandle(),
                             TypedValue::MakeFloat(kHeldObjectSetting));
        }
        if (manager != nullptr) WorldEntityManager::UnregisterCharacter(manager, this);
        LeaveCoordinatorUnlessReduced(this);
        if ((modeFlags & kKeepsOwnedObjects) == 0) ReleaseObjectsOwnedBy(scriptId);
    }
    if (taskController != nullptr) TaskControllerBase::Clear(taskController);
    ReleaseWorldEntryLocked(this);
    LeaveAgentRegistry(this);
    BeginCollisionFilterChange(0.0f);
    ReleaseAreas(this);
    ReleaseIndexedRecord(this, true);
    if ((lifeFlags & kNoSlotStore) == 0 &&
        CharacterSlotRegistry::StoreCharacterState(GetCharacterSlotRegistry(), this)) {
        NotifySlotRegistryChanged();
        storedSlotStamp = kNeverTime;
    }
    CharacterRunCounts::NoteRemovedFromWorld();
    return CharacterBase::Remove(this);
}

int32_t Character::OnRelease() {
    LeaveCoordinatorUnlessReduced(this);
    if (WorldEntityManager* manager = GetWorldEntityManager())
        WorldEntityManager::UnregisterCharacter(manager, this);
    return 1;
}

void Character::EnterWorldCoreStep(Character* character) {
    if (TableComponent* refresh = character->GetComponentTable() != nullptr
                                      ? character->GetComponentTable()->GetRefreshComponent()
                                      : nullptr)
        refresh->Refresh();
}

uint64_t Character::PickEndRecord(const Character* character) {
    static constexpr uint64_t kEndRecordKeys[] = {0x5f458b7147cf6537, 0xb7e1b7b79bd5ce6e, 0xf68444a9213cb40e,
                                                  0x14534e19f75cbadf};
    const PropertyTree* config = character->GetConfigRecord();
    if (config == nullptr) return 0;
    for (uint64_t key : kEndRecordKeys) {
        const auto value = static_cast<uint64_t>(config->GetInt(key, 0));
        if (value != 0) return value;
    }
    return 0;
}

void Character::StopModules(Character* character) {
    character->pendingModuleIndex = -1;
    if (character->activeModule != nullptr) EndActiveModule(character);
}

void Character::RefreshStampFlagB(Character* /*character*/) {}

void Character::RefreshStampFlagC(Character* /*character*/) {}

void Character::EndReaction(Character* /*character*/, float /*count*/) {}
