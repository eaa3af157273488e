// A character's passage through the world: entering it after the spawn, the end of its life
// and leaving it again, with every service it joined released.

#include <algorithm>

#include "character/class/area_record.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_enter_counts.h"
#include "character/class/character_run_counts.h"
#include "character/class/character_type_ref.h"
#include "character/class/passage_developer_settings.h"
#include "character/class/scalar_source.h"
#include "character/core/character_record_registry.h"
#include "character/core/character_slot_registry.h"
#include "character/variants/character_variants.h"
#include "engine/actors/keyed_value_sink.h"
#include "engine/actors/lifecycle_records.h"
#include "engine/actors/placement_settings.h"
#include "engine/actors/slot_registry_notice.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/animation_state_record.h"
#include "engine/animation/motion_channel.h"
#include "engine/bodies/entity_body_record.h"
#include "engine/bodies/shape_host.h"
#include "engine/core/call_stack.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/core/phase_result.h"
#include "engine/data/data_loader.h"
#include "engine/events/event_record.h"
#include "engine/events/position_notices.h"
#include "engine/interaction/item_entity.h"
#include "engine/memory/memory.h"
#include "engine/memory/zone_scope.h"
#include "engine/navigation/agent_registry.h"
#include "engine/platform/session.h"
#include "engine/platform/session_placement.h"
#include "engine/platform/stats.h"
#include "engine/render/debug_draw_interface.h"
#include "engine/script/script_hook.h"
#include "engine/spatial/area_volume.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_parent.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_type_hash.h"
#include "engine/world/keyed_values.h"
#include "engine/world/messages.h"
#include "engine/world/placement_table.h"
#include "engine/world/world.h"
#include "engine/world/world_queries.h"
#include "entities/types/follower_visual_entity.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "events/sorted_key_vector.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/event_tracker.h"
#include "navigation/inventory.h"
#include "navigation/sight/variant_selector.h"
#include "navigation/tuning_record.h"
#include "options/flag_table.h"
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

// The linked-use class: a character that ends on (or as part of) one keeps that in its
// animation state, as it does while its linked entity lives.
constexpr uint64_t kLinkedUseClass = 0xb7f3c49575b3d23b;

void UpdateLinkedMarks(Character* character) {
    const bool live = character->GetLinkedEntityHandle().IsLive();
    character->markFlags = static_cast<uint8_t>(live ? character->markFlags | kLinkedLiveMark
                                                     : character->markFlags & ~kLinkedLiveMark);
    if (live && (character->markFlags & kLinkedNoticeMark) == 0) character->OnLinkedEntityLive();
    AnimationStateRecord* state = AnimationStateRecords::Find(character);
    bool held = live;
    if (!live) {
        WorldEntity* found = Entity::GetParent(character);
        if (found == nullptr && state != nullptr) found = state->rootEntity.Resolve();
        if (found != nullptr) {
            found->touched.store(1, std::memory_order_relaxed);
            held = IsEntityOfType(found, kLinkedUseClass);
        }
    }
    if (state != nullptr) AnimationStateRecord::SetFlag(state, held);
}

// The objects a removal gives back at once (the character's destruction would otherwise): the
// area record, the core's block and the spawn's block A; the candidates the variant selector
// holds, and the timed status, which the class that made it frees.
void ReleaseOwnedBlocks(Character* character) {
    if (character->areaRecord != nullptr) {
        character->areaRecord->~AreaRecord();
        MemFree(character->areaRecord, sizeof(AreaRecord));
        character->areaRecord = nullptr;
    }
    if (character->ownedBlockC != nullptr) MemFree(character->ownedBlockC, sizeof(Character::SpawnBlockC));
    character->ownedBlockC = nullptr;
    if (character->ownedBlockA != nullptr) MemFree(character->ownedBlockA, sizeof(Character::SpawnBlockA));
    character->ownedBlockA = nullptr;
    VariantSelector::ClearCandidates(Character::GetVariantSelector(character));
    character->timedStatus = nullptr;
}

// The developer's view of who removed a networked character: the call stack, outermost first.
constexpr int32_t kStackFrames = 64;
constexpr size_t kStackTextSize = 4096;
constexpr int32_t kStackChannel = 24;

void LogRemovalStack() {
    if (!IsNetworkedSession() || GetPassageDeveloperSettings()->removalStackTrace == 0) return;
    void* frames[kStackFrames];
    const int32_t count = CallStack::Capture(frames, kStackFrames);
    char text[kStackTextSize];
    CallStack::Format(frames, count, text, sizeof(text));
    LogToChannel(kStackChannel, "removed from the world at:\n%s", text);
}

constexpr uint32_t kStoredPointFlag = 0x20000;  // bit 1 of the behaviour record's third byte
constexpr int32_t kPlayerNoticeKind = 4;
constexpr int32_t kPlayerSeenKind = 2;
// The placement's value setting: the notice's value at the player and the distance a stored
// point must lie from the player to be kept.
constexpr float kPlacementSetting = 5.0f;
constexpr GameTime kPlayerNoticeSpan = GameTime{0x5dc} << 32;
constexpr uint64_t kStoredTargetSettings = 0;  // the evaluation's default settings

// The player the placement's player tests name noticed the character: it knows of the player
// again (with the time it noticed, when the placement kept one), the player is noticed where
// it stands, and a stored point the player stands near is no point to go back to.
void RenoticePlayer(Character* character, const StoredPlacement& stored, const WorldEntity* player) {
    TargetExtraRecord stamp;
    stamp.extra0 = 1;
    stamp.extraWord = static_cast<uint64_t>(stored.time);
    Character::SubmitTargetRecord(character, player->GetHandle(), kPlayerNoticeKind, nullptr,
                                  stored.eventFlag != 0 ? &stamp : nullptr);
    const Vec4& at = player->transform.position;
    PositionNotices::Post(at, kPlacementSetting, kPlayerNoticeSpan);
    const float dx = stored.point.x - at.x, dy = stored.point.y - at.y, dz = stored.point.z - at.z;
    const bool farFromPlayer = dx * dx + dy * dy + dz * dz > kPlacementSetting * kPlacementSetting;
    if (stored.pointFlag != 0 && farFromPlayer && character->behaviourState != nullptr) {
        character->behaviourState->flags |= kStoredPointFlag;
        character->behaviourState->targetPoint = stored.point;
    }
}

// A class that boards a carrier takes its boarding back from the placement; a rider stored
// without one leaves its carrier.
void RestoreBoarding(Character* character, const StoredPlacement& stored) {
    if (stored.hasVariantRecord != 0) {
        if (CharacterVariantC* boarding = CharacterVariantC::CastAny(character)) {
            boarding->carrierId = stored.variant.carrierId;
            boarding->spareWord = stored.variant.word;
            boarding->carrierSlot = stored.variant.slot;
        }
    } else if (CharacterVariantD* rider = CharacterVariantD::CastAny(character)) {
        CharacterVariantD::DetachFromCarrier(rider);
    }
}

// A placement the engine kept for the script id: the character stands where it was and takes
// back what it knew of the player.
void ApplyStoredPlacement(Character* character, const StoredPlacement& stored, int32_t playerIndex) {
    Transform::Assign(&character->transform, &stored.transform);
    character->PlaceAtTransform(stored.transform, stored.value, 1, 1);
    if (stored.count >= 1) {
        if (character->scalarSource != nullptr) character->scalarSource->SetCount(stored.count);
        character->RefreshAfterPlacement();
    }
    const int32_t targets = std::min(stored.targetCount, StoredPlacement::kMaxTargets);
    for (int32_t i = 0; i < targets; ++i)
        EvaluateTargets(static_cast<int64_t>(stored.targets[i]), character, true, kStoredTargetSettings,
                        nullptr, 1, nullptr, 1);
    if (character->behaviourState != nullptr)
        character->behaviourState->spawnTargetIndex = stored.targetIndex;
    RestoreBoarding(character, stored);
    const WorldEntity* player = GetPlayerCharacter();
    if (PlacementPlayers::HasNoticed(playerIndex)) {
        PlacementPlayers::Notice(playerIndex);
        if (player != nullptr) RenoticePlayer(character, stored, player);
    } else if (PlacementPlayers::HasInSight(playerIndex)) {
        if (player != nullptr) Character::SubmitTargetRecord(character, player->GetHandle(), kPlayerSeenKind);
    } else {
        PlacementPlayers::Notice(playerIndex);
    }
    character->stepFlags |= kPlacementDoneStepFlag;
}

// The clip a character enters on: in a networked session its animation parameter takes the
// clip's seconds per frame, scaled (the default ratio without the clip in the library).
constexpr uint64_t kStartClipParameter = 0xeb99cee2a762593a;
constexpr float kStartClipScale = 30.0f;
constexpr float kStartClipDefaultRatio = 1.0f / 30.0f;

void StartEnterClip(Character* character) {
    const uint64_t key = character->tuningRecord != nullptr ? character->tuningRecord->startClip : 0;
    if (key == 0) return;
    CharacterEnterCounts::Note(CharacterEnterCounts::Event::kStartClip);
    if (IsNetworkedSession() && !character->IsActionBlocked()) {
        const AnimClip* clip = AnimClips::Find(key);
        const float ratio = clip != nullptr && clip->frameCount != 0
                                ? clip->duration / static_cast<float>(clip->frameCount)
                                : kStartClipDefaultRatio;
        AnimationComponent* animation = Entity::GetAnimationComponent(character);
        if (AnimParameter* parameter = AnimationComponent::AddParameter(animation, kStartClipParameter)) {
            AnimParameter::SetFloat(parameter, kStartClipScale * ratio, 0.0f, 0);
            CharacterEnterCounts::Note(CharacterEnterCounts::Event::kStartClipParameter);
        }
    }
    character->lifeFlags |= kStartClipLifeFlag;
}

// The description may give the character another identity than the spawn chose.
void TakeAlternateIdentity(Character* character) {
    const TuningRecord* tuning = character->tuningRecord;
    if (tuning == nullptr || !TuningRecord::HasAlternateIdentity(tuning)) return;
    character->nameHash = tuning->identityName;
    character->secondName = tuning->identitySecondName;
    character->scriptId = tuning->identityScriptId;
    CharacterEnterCounts::Note(CharacterEnterCounts::Event::kIdentityTaken);
}

// The script hook the tuning names hears the script id; a hook filed for another key is not it.
void FireStartHook(const Character* character) {
    const uint64_t name = character->tuningRecord != nullptr ? character->tuningRecord->startHook : 0;
    if (name == 0) return;
    CharacterEnterCounts::Note(CharacterEnterCounts::Event::kStartHookNamed);
    ScriptHook* hook = ScriptHook::Find(name);
    if (hook == nullptr || !ScriptHook::MayUse(hook, name)) return;
    ScriptHook::Invoke(hook, character->scriptId, false);
    CharacterEnterCounts::Note(CharacterEnterCounts::Event::kStartHookFired);
}

// Whether the engine's placement settings let the character take a placement stored for it.
constexpr uint64_t kBit46 = uint64_t{1} << 46;
constexpr uint64_t kBit47 = uint64_t{1} << 47;
constexpr uint64_t kBit48 = uint64_t{1} << 48;

bool MayTakeStoredPlacement(const Character* character) {
    const PlacementSettings* settings = PlacementSettingsRecord::Get();
    if (settings == nullptr) return true;
    if ((character->worldFlags & Character::kPlayerTeamFlag) != 0)
        return (settings->first & kBit46) == 0 && (settings->second & kBit47) == 0;
    return (settings->first & kBit47) == 0 && (settings->second & kBit48) == 0;
}

// The graph parameter that says the character has entered: its name is the class's stem with
// two fixed parts.
constexpr const char* kEnterParameterParts[2] = {".world", ".entered"};

void RegisterEnterParameter(Character* character) {
    AnimationComponent* animation = Entity::GetAnimationComponent(character);
    if (animation == nullptr) return;
    std::string name = character->GetParameterNameStem();
    name += kEnterParameterParts[0];
    name += kEnterParameterParts[1];
    AnimParameter* parameter = AnimationComponent::AddParameter(animation, HashName64(name));
    if (parameter == nullptr) return;
    AnimParameter::SetFloat(parameter, 1.0f, 0.0f, 0);
    CharacterEnterCounts::Note(CharacterEnterCounts::Event::kEnterParameter);
}

constexpr uint8_t kNearestPointEnterFlag = 0x02;  // the tuning's first enter flags, bit 1
constexpr uint8_t kAnnounceEnterFlag = 0x01;      // its second enter flags, bit 0
constexpr uint64_t kAnnounceMessage = 0x8ade7d94ba153b02;
constexpr GameTime kEnterLabelSpan = GameTime{3000} << 32;

void ApplyEnterFlags(Character* character) {
    const TuningRecord* tuning = character->tuningRecord;
    if (tuning == nullptr) return;
    if ((tuning->enterFlags & kNearestPointEnterFlag) != 0) {
        Character::UseNearestInteractionPoint(character, 0.0f, 0);
        CharacterEnterCounts::Note(CharacterEnterCounts::Event::kNearestPointUse);
    }
    if ((tuning->enterFlagsB & kAnnounceEnterFlag) != 0) {
        TypedValue reply;
        SendNamedMessage(&reply, EntityHandle{}, kAnnounceMessage, character->GetHandle());
        CharacterEnterCounts::Note(CharacterEnterCounts::Event::kAnnouncement);
    }
}

// The developer's label names the character where it entered; the draw list keeps it for the
// frame, the span says how long a viewer that keeps labels shows it.
void DrawEnterLabel(const Character* character) {
    if (GetPassageDeveloperSettings()->enterLabels == 0) return;
    char text[96];
    std::snprintf(text, sizeof(text), "entered: %s (%.0f s)", character->GetDisplayName(),
                  static_cast<double>(kEnterLabelSpan >> 32));
    DebugDrawParams params;
    DebugDraw::InitParams(&params);
    DebugDrawInterface::Get()->DrawText(params, character->transform.position, text);
    CharacterEnterCounts::Note(CharacterEnterCounts::Event::kLabel);
}

// The coordinator whose end role the character holds takes note of the end.
constexpr uint64_t kEndRoleKey = 0xb17838de607d694;

void TellCoordinatorOfEnd(Character* character) {
    ActorCoordinator* coordinator = Character::GetCoordinator(character);
    if (coordinator != nullptr && ActorCoordinator::HasRole(coordinator, character, kEndRoleKey))
        ActorCoordinator::EndStep(coordinator);
}

// The keyed command an end gives the engine: the value falls to nothing over the blend.
constexpr uint64_t kEndKeyedCommand = 0xf405a475b731576d;
constexpr int32_t kEndKeyedMode = 5;
constexpr float kEndKeyedValue = 0.0f;
constexpr float kEndKeyedBlend = 0.5f;
constexpr float kEndKeyedWeight = 1.0f;

constexpr uint64_t kLifecycleRecordKey = 0xe3e8352a5f54d27e;
constexpr uint64_t kLifecycleRecordEvent = 0x9beffd7303214a73;
constexpr uint64_t kMarkerRecordKey = 0x850464c8d1a4e4d9;
constexpr uint64_t kMarkerNamedPosition = 0x15e23637a6ab59b8;
// The keys the clock service watches once a marker stands.
constexpr uint64_t kMarkerClockKeys[11] = {
    HashName64(std::string_view("marker.placed")),  HashName64(std::string_view("marker.seen")),
    HashName64(std::string_view("marker.near")),    HashName64(std::string_view("marker.far")),
    HashName64(std::string_view("marker.touched")), HashName64(std::string_view("marker.moved")),
    HashName64(std::string_view("marker.hidden")),  HashName64(std::string_view("marker.shown")),
    HashName64(std::string_view("marker.faded")),   HashName64(std::string_view("marker.cleared")),
    HashName64(std::string_view("marker.expired"))};

// The marker of the selected record's animation where the character ended, and the record that
// names it; the marker is built in the zone scope and the engine keeps a copy.
void PlaceEndMarker(Character* character, const SelectedRecord* selected) {
    ZoneRecord zone{"lifecycle marker", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 0, &zone);
    const uint64_t resource = SelectedRecord::ResolveResource(selected);
    uint8_t index = LifecycleMarkers::kRefused;
    if (void* block = TempAlloc(sizeof(LifecycleMarker))) {
        auto* marker = new (block) LifecycleMarker{};
        marker->kind = character->typeKey;
        marker->resource = resource;
        Transform::GetWorld(&character->transform, &marker->transform);
        index = LifecycleMarkers::Place(*marker);
    }
    ZoneScope::End(&scope);
    if (index == LifecycleMarkers::kRefused) return;
    LifecycleRecord record;
    record.key = kMarkerRecordKey;
    record.subject = character->GetHandle();
    record.markerIndex = index;
    record.namedPosition = kMarkerNamedPosition;
    if (!LifecycleRecords::Accepts()) return;
    if (MarkableObject* marked = character->GetMarkerObject()) marked->markByte |= MarkableObject::kMarkedBit;
    LifecycleRecords::Register(record);
    LifecycleRecords::WatchKeys(kMarkerClockKeys, 11);
}

void EmitLifecycleRecord(Character* character) {
    if (!character->HasLifecycleRecord() || !character->MayEmitLifecycleRecord()) return;
    LifecycleRecord record;
    record.key = kLifecycleRecordKey;
    record.subject = character->GetHandle();
    LifecycleRecords::Register(record);
    const WorldEntity* player = GetPlayerCharacter();
    EventQueue::PostNamed(GetGlobalMessageQueue(), kLifecycleRecordEvent,
                          TypedValue::MakeHandle(player != nullptr ? player->GetHandle() : EntityHandle{}));
    if (const SelectedRecord* selected = character->GetSelectedRecord()) PlaceEndMarker(character, selected);
}

// Items of these record kinds drive an object beside their entity, which the engine resets.
constexpr int32_t kLinkedItemKinds[2] = {5, 7};

void ResetItemLinkedObjects(Character* character) {
    Inventory* inventory = character->inventory;
    if (inventory == nullptr) return;
    for (int32_t i = 0; i < Inventory::GetItemCount(inventory); ++i) {
        const InventoryItem* item = Inventory::GetItem(inventory, i);
        if (item == nullptr || (item->kind != kLinkedItemKinds[0] && item->kind != kLinkedItemKinds[1]))
            continue;
        ItemEntity* entity = Item::GetEntity(item);
        if (entity != nullptr && entity->linkedObject != nullptr)
            ItemLinkedObject::Reset(entity->linkedObject, 0, 0);
    }
}

// What the body record of an ended character is given before its end call.
constexpr float kBodyEndValue = 0.0f;

void EndBody(Character* character) {
    EntityBodyRecord* body = EntityBodyRecords::Find(character);
    if (body == nullptr) return;
    body->value = kBodyEndValue;
    EntityBodyRecords::End(character);
}

constexpr uint8_t kConfigEndedFlag = 0x04;   // the config record's flag byte, bit 2
constexpr uint8_t kConfigEndedFlagB = 0x80;  // the byte after it, bit 7
constexpr int32_t kShapeEndPartKind = 4;

}  // namespace

PassageDeveloperSettings* GetPassageDeveloperSettings() {
    static PassageDeveloperSettings settings;
    return &settings;
}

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
    TakeAlternateIdentity(this);
    CharacterRunCounts::WatchEnterEvents();
    EventQueue::PostNamed(GetGlobalMessageQueue(), kEnteredWorldEvent, Key(scriptId));
    lifeFlags &= static_cast<uint8_t>(~kStartClipLifeFlag);
    StartEnterClip(this);
    CharacterBase::EnterStep(this, out, placement);
    if (!PhaseSucceeded(*out)) return out;
    CharacterRunCounts::NoteEnteredWorld();
    CharacterEnterCounts::Note(CharacterEnterCounts::Event::kEntered);
    FireStartHook(this);
    // The word beside the guarded array says whether the developer selected the character.
    guardedLock.LockShared();
    const bool selected = guardedCapacity != 0;
    guardedLock.UnlockShared();
    if (selected) OnDebugSelected();
    RefreshStampFlagB(this);
    RefreshStampFlagC(this);
    CharacterEnterCounts::NoteRecordEntries(
        CharacterRecordRegistry::RegisterFromTuning(GetCharacterRecordRegistry(), this));
    const bool mayPlace = MayTakeStoredPlacement(this);
    const int32_t playerIndex = std::max(PlacementPlayers::PlayerIndex(GetPlayerCharacter()), 0);
    EnterWorldCoreStep(this);
    RegisterEnterParameter(this);
    StoredPlacement stored;
    if (StoredPlacements::Find(scriptId, &stored)) {
        if (mayPlace)
            ApplyStoredPlacement(this, stored, playerIndex);
        else
            CharacterEnterCounts::Note(CharacterEnterCounts::Event::kPlacementRefused);
    }
    ApplyEnterFlags(this);
    DrawEnterLabel(this);
    return out;
}

void Character::OnLifecycleEvent() {
    lifecycleEventTime = NowOf(this);
    CharacterRunCounts::NoteLifeEnded();
    TellCoordinatorOfEnd(this);
    if (KeyedValueSink* sink = GetKeyedValueSink())
        sink->Take(kEndKeyedCommand, kEndKeyedMode, kEndKeyedValue, kEndKeyedBlend, kEndKeyedWeight);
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
    EndBody(this);
    EmitLifecycleRecord(this);
    if (HasLifecycleRecord() && GetPassageDeveloperSettings()->suppressLifecycleMessage == 0) {
        TypedValue reply;
        SendNamedMessage(&reply, EntityHandle{}, kLifecycleRecordMessage, GetHandle());
        if (SelectedRecord* selected = GetSelectedRecord()) SelectedRecord::End(selected);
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
    if (ShapePart* part = ShapeHost::FindPart(GetShapeHost(), kShapeEndPartKind)) ShapePart::End(part);
    if (const CharacterComponentTable* table = GetComponentTable())
        if (TableComponent* second = table->GetSecondObject()) second->OnOwnerEnd();
    if (registeredIndex != -1) SetIndexedRecordObject(this, nullptr);
    ResetItemLinkedObjects(this);
    if (const PropertyTree* config = GetConfigRecord())
        config->SetFlagBits(kConfigEndedFlag, kConfigEndedFlagB);
    UpdateLinkedMarks(this);
    if (const CharacterComponentTable* table = GetComponentTable())
        if (TableComponent* last = table->GetLastObject()) last->OnOwnerEnd();
    RaiseEndOnEventService(this);
    if ((worldFlags & kPlayerTeamFlag) != 0) {
        TypedValue reply;
        const WorldEntity* player = GetPlayerCharacter();
        SendNamedMessage(&reply, EntityHandle{}, kPlayerTeamEndMessage,
                         player != nullptr ? player->GetHandle() : EntityHandle{}, Key(typeKey));
    }
    LeaveCoordinatorUnlessReduced(this);
    if (IsNetworkedSession()) {
        LeaveAgentRegistry(this);
        const SessionPlayerTable* players = GetSessionPlayerTable();
        SessionPlacement::EndCharacter(players->count > 0 ? players->players[0] : nullptr, this);
    }
    SetInteractionRecord(this, InteractionRecord{}, false);
    ReleaseIndexedRecord(this, true);
}

int32_t Character::OnRemoveFromWorld(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {
    LogRemovalStack();
    EventQueue::PostNamed(GetGlobalMessageQueue(), kLeftWorldEvent, Key(scriptId));
    WorldEntityManager* manager = GetWorldEntityManager();
    if ((keepFlags & kKeepServices) == 0) {
        TakePendingNavResult(this);
        ForEachInterfaceComponent(this, [](TableComponent* component) { component->OnOwnerRemoved(); });
        Handle16::Release(&holdHandle);
        holdHandle.Clear();
        StopModules(this);
        if (knowledge != nullptr) knowledge->ClearAll();
        ReleaseOwnedBlocks(this);
        delete eventTracker;
        eventTracker = nullptr;
        if (IsNetworkedSession()) {
            SessionPlacement::RemoveCharacter(scriptId);
            StoredPlacements::Remove(scriptId);
        }
        if (const CharacterComponentTable* table = GetComponentTable())
            if (TableComponent* second = table->GetSecondObject()) second->OnOwnerRemoved();
        if (WorldEntity* held = DetachHeldObject()) {
            TypedValue reply;
            SendNamedMessage(&reply, EntityHandle{}, kHeldObjectMessage, held->GetHandle(),
                             TypedValue::MakeFloat(kHeldObjectSetting));
        }
        if (manager != nullptr) WorldEntityManager::UnregisterCharacter(manager, this);
        CharacterRecordRegistry::Unregister(GetCharacterRecordRegistry(), this);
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
    CharacterRecordRegistry::Unregister(GetCharacterRecordRegistry(), this);
    return 1;
}

void Character::EnterWorldCoreStep(Character* character) {
    if (const CharacterComponentTable* table = character->GetComponentTable())
        if (TableComponent* refresh = table->GetRefreshComponent()) refresh->Refresh();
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
