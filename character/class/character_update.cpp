// The character's per-frame update: stamps other code reads as elapsed times, the
// player-lookup latch, the point query, controller holds, timed modes and area membership.

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module_table.h"
#include "character/class/character.h"
#include "character/class/character_debug_variables.h"
#include "character/class/character_run_counts.h"
#include "character/class/item_records.h"
#include "character/class/screen_presence.h"
#include "character/core/interactive_entity.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/data/named_ref.h"
#include "engine/memory/profile_scope.h"
#include "engine/platform/session.h"
#include "engine/script/script_id_values.h"
#include "engine/world/developer_selection.h"
#include "engine/world/entity_index_table.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/vitals_component.h"
#include "engine/world/world.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "tasks/controller_slots.h"
#include "tasks/task_controller.h"

namespace {

// A character whose points ran out has ended its life: its end runs once, at the first update
// after the damage that emptied them.
void EndLifeWhenSpent(Character* character) {
    if (character->lifecycleEventTime != kNeverTime) return;
    if (VitalsComponent::GetMaxPoints(&character->vitals) <= 0) return;
    if (VitalsComponent::GetPoints(&character->vitals) > 0) return;
    character->OnLifecycleEvent();
}

constexpr GameTime kLatchClearAfter = GameTime{225} << 32;
constexpr GameTime kLatchSetAfter = GameTime{450} << 32;
// The point query: a point ahead of the character in its own frame, and the radius asked.
constexpr Vec4 kPointQueryOffset{0.0f, 1.0f, 1.0f, 0.0f};
constexpr float kPointQueryRadius = 1.0f;
// The controller held in slot 5 while controllerHoldFrames counts down.
constexpr int32_t kHeldControllerSlot = 5;
constexpr uint64_t kHeldControllerType = 0x8871e1d46b886b68;
// The named settings record of the update: four floats.
constexpr uint64_t kUpdateSettingsName = 0xa573ca4922ea75e5;
constexpr uint64_t kUpdateSettingsGroup = 0x89c3b07b545891f;
constexpr float kAccumulatorUpperBound = 100.0f;
// Told to the hold's handle when the timed control hold ends.
constexpr uint64_t kHoldEndedNotice = 0x68e3e6639222c0a9;
// Posted when a blocked character in a networked session announces another target.
constexpr uint64_t kTargetAnnouncedEvent = 0xbde708f43ed087b3;
constexpr int32_t kScriptIdTag = 7;
// The class whose linked entities raise the linked-class flag.
constexpr uint64_t kLinkedClassTypeHash = 0xedfbc65f2e40d9d1;
// The request a character that wants one is given when it holds none.
constexpr uint64_t kDefaultRequestKey = 0xfc74ef22093d02f8;
constexpr uint64_t kDefaultRequestName = 0x84247d3dcc637eb5;
constexpr float kDefaultRequestAmount = 1.0f;
// The selected entry that takes the binding's default value.
constexpr int32_t kDefaultValueEntry = 1;
// The kind of the record the player-target switch has every update submit.
constexpr int32_t kPlayerTargetRecordKind = 2;
// Bit 0 of the local player record's status: the screen-size stamp may advance.
constexpr uint32_t kScreenSizeStatusBit = 0x01;
// The value bound to the script id goes to the keyed value sink in this mode.
constexpr int32_t kBoundValueMode = 2;
// The coordinator role every member asks for each frame.
constexpr uint64_t kCoordinatorRoleKey = 0xb17838de607d694;
// The animation parameter a character adds to its graph: its stem and the suffix of its
// instance variant.
constexpr const char* kVariantOneSuffix = "_variant1";
constexpr const char* kVariantTwoSuffix = "_variant2";
constexpr const char* kVariantOtherSuffix = "_variant0";
constexpr uint8_t kAddedNameFlag = 1;

struct UpdateSettings {
    float rateThreshold;
    float rateScale;
    float lowRateIncrement;
    float latchThreshold;
};

const UpdateSettings* GetUpdateSettings() {
    // Built once: the reference, not the record, which the registry may replace.
    static const NamedRef ref = [] {
        NamedRef built;
        NamedRef::Init(&built, kUpdateSettingsName, kUpdateSettingsGroup);
        return built;
    }();
    return static_cast<const UpdateSettings*>(NamedRef::Get(&ref));
}

void StampIf(bool condition, GameTime* yes, GameTime* no, GameTime now) {
    *(condition ? yes : no) = now;
}

// The point query's answer, delivered a frame later: only to a character still alive.
void DeliverPointQuery(const PointQueryContext& context, const PointQueryResult& result) {
    WorldEntity* entity = context.handle.Resolve();
    if (entity == nullptr) return;
    entity->touched.store(1);
    std::memcpy(reinterpret_cast<uint8_t*>(entity) + context.memberOffset, &result, sizeof(result));
}

void UpdateControllerHold(Character* c) {
    if (c->controllerSlots == nullptr) return;
    if (c->controllerHoldFrames < 1) {
        ControllerSlots::ResetBothBanks(c->controllerSlots, kHeldControllerSlot);
        return;
    }
    --c->controllerHoldFrames;
    ControllerRequest request;
    request.hasParams = 0;
    request.type = kHeldControllerType;
    if (c->CanUseControllerSlot(kHeldControllerSlot, request))
        ControllerSlots::ActivateInBothBanks(c->controllerSlots, kHeldControllerSlot, request,
                                             kDefaultControllerDuration);
}

void HandBoundValue(Character* c) {
    const uint64_t value = ScriptIdValues::Find(c->scriptId);
    if (value == 0) return;
    if (KeyedValueSink* sink = c->GetKeyedValueSink())
        sink->Take(value, kBoundValueMode, kDefaultControllerDuration, kDefaultControllerDuration,
                   kDefaultControllerDuration);
}

void UpdateActivityAccumulator(Character* c) {
    const UpdateSettings* settings = GetUpdateSettings();
    if (settings == nullptr) return;
    const float rate = MotionState::GetRate(&c->motionState);
    const float increment =
        settings->rateThreshold > rate ? settings->lowRateIncrement : rate * settings->rateScale;
    float accumulated = c->activityAccumulator + increment;
    if (accumulated > kAccumulatorUpperBound) accumulated = kAccumulatorUpperBound;
    if (accumulated < 0.0f) accumulated = 0.0f;
    c->activityAccumulator = accumulated;
    if ((c->latchFlags & Character::kAccumulatorLatched) != 0) return;
    if (MotionState::TestLatch(&c->motionState) || c->activityAccumulator > settings->latchThreshold)
        c->latchFlags |= Character::kAccumulatorLatched;
}

// The role of the key: a member takes it while the group has room for it, and a member that
// holds it gives it up while it may not act.
void UpdateCoordinatorRole(Character* c) {
    ActorCoordinator* coordinator = Character::GetCoordinator(c);
    if (coordinator == nullptr) return;
    // The group's alert posted in an earlier frame reaches its poster now.
    if (c->clock != nullptr) ActorCoordinator::DeliverAlert(&coordinator->alert, c->clock->frame);
    const bool holds = ActorCoordinator::HasRole(coordinator, c, kCoordinatorRoleKey);
    if (!holds && !ActorCoordinator::IsRoleBlocked(coordinator, c, kCoordinatorRoleKey)) {
        ActorCoordinator::TakeRole(coordinator, c, kCoordinatorRoleKey, 0);
    } else if (holds && c->IsActionBlocked()) {
        ActorCoordinator::DropRole(coordinator, c, kCoordinatorRoleKey);
    }
}

void UpdatePrimaryRecordStamps(Character* c, GameTime now) {
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(c);
    if (primary == nullptr || !primary->StateTestC()) c->primaryRecordLostStamp = now;
    if (primary != nullptr && !primary->StateTestB() && !primary->StateTestA()) return;
    const ItemRecord* item = c->GetItemRecord();
    c->recordItemValue = item != nullptr ? item->value : 0.0f;
}

void EndTimedControlHold(Character* c, GameTime now) {
    if ((c->holdFlags & Character::kTimedControlHold) == 0 || c->controlRecord.duration <= 0) return;
    if (now - c->controlRecord.start < c->controlRecord.duration) return;
    TypedValue reply;
    SendNamedMessage(&reply, c->holdHandle, kHoldEndedNotice, c->GetHandle());
    c->holdHandle.Clear();
    c->holdCounter = 0;
    c->aimWord = 0;
    c->holdFlags &= static_cast<uint8_t>(~Character::kTimedControlHold);
}

void AnnounceTarget(Character* c) {
    if (!c->IsActionBlocked() || !IsNetworkedSession()) return;
    int64_t announced = 0;
    if (const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(c)) {
        EntityHandle subject;
        if (const WorldEntity* entity = primary->GetSubjectHandle(&subject)->Resolve())
            announced = static_cast<int64_t>(entity->scriptId);
    }
    if (announced == c->lastTargetScriptId) return;
    c->lastTargetScriptId = announced;
    // Addressed to the script's own object of this character; without one, to the listeners.
    const WorldEntity* scriptObject = World::FindEntityById(c->scriptId);
    PostNamedMessage(c->GetHandle(), GetGlobalMessageQueue(), kTargetAnnouncedEvent,
                     EntityHandle::FromEntity(scriptObject),
                     TypedValue::MakeKey(static_cast<uint64_t>(announced), kScriptIdTag));
}

// A character that wants the default request gets it whenever its request holder is empty or
// holds a follow request whose target is gone; any other request is left alone.
void RenewDefaultRequest(Character* c) {
    if (!c->WantsDefaultRequest() || c->requestSlot == nullptr) return;
    const TypedPayload* held = c->requestSlot->Payload();
    const bool empty = held->tag == 0;
    const bool staleFollow = held->tag == TypedPayload3419::kTag && !TypedPayload::IsTargetValid(held);
    if (!empty && !staleFollow) return;
    TypedPayload6a94 request;
    TypedPayload6a94::Construct(&request, kDefaultRequestKey, nullptr, kDefaultRequestAmount, nullptr, 0, 0,
                                kDefaultRequestName, 0);
    RequestHolder::Assign(c->requestSlot, &request);
}

// A use ordered with a delay starts when the delay runs out, and only while the object is
// still registered; a vanished object leaves its id stored and starts nothing.
void RunDeferredUse(Character* c) {
    if (c->usedObjectDelay == 0) return;
    InteractiveEntity* object = InteractiveEntity::FromId(c->usedObject);
    --c->usedObjectDelay;
    if (c->usedObjectDelay != 0 || object == nullptr) return;
    const uint8_t flagA = c->usedObjectArgs[0];
    const uint8_t flagB = c->usedObjectArgs[1];
    const bool resetTasks = c->usedObjectArgs[2] != 0;
    c->usedObject = 0;
    c->usedObjectArgs[0] = c->usedObjectArgs[1] = c->usedObjectArgs[2] = 0;
    if (resetTasks && c->taskController != nullptr) TaskControllerBase::CancelCurrent(c->taskController);
    Character::BeginUse(c, object, flagA, flagB, 0.0f, 0);
}

const char* VariantSuffix(int32_t variant) {
    if (variant == 1) return kVariantOneSuffix;
    if (variant == 2) return kVariantTwoSuffix;
    return kVariantOtherSuffix;
}

// The graph learns the character's parameter name once; later updates find it there.
void AddParameterName(Character* c) {
    AnimGraph* graph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(c));
    if (graph == nullptr) return;
    char text[128];
    std::snprintf(text, sizeof(text), "%s%s", c->GetParameterNameStem(), VariantSuffix(c->instanceVariant));
    const uint64_t name = HashName64(text);
    if (!AnimGraph::HoldsName(graph, name)) AnimGraph::AddName(graph, name, kAddedNameFlag);
}

bool PresenceAbsent(const Character* c) {
    return c->presenceRecord == nullptr || c->presenceRecord[1] == 0;
}

void RunDebugSelection(Character* c) {
    const DebugContext* context = GetDebugContext();
    if (context == nullptr || !c->GetHandle().IsLive()) return;
    if (DebugContext::IsSelected(context, c->scriptId)) c->OnDebugSelected();
}

void AddMember(AreaVolumeRef* set, int32_t* count, AreaVolumeRef area) {
    if (area.IsNone()) return;
    for (int32_t i = 0; i < *count; ++i) {
        if (set[i] == area) return;
    }
    set[(*count)++] = area;
}

bool Holds(const AreaVolumeRef* set, int32_t count, AreaVolumeRef area) {
    for (int32_t i = 0; i < count; ++i) {
        if (set[i] == area) return true;
    }
    return false;
}

}  // namespace

void Character::Update() {
    ++updateCount;
    CharacterRunCounts::NoteUpdate();
    EndLifeWhenSpent(this);
    const GameTime now = NowOf(this);
    // The ticker has read what the engine cast for the probes armed last frame; they are armed
    // again below.
    UpdatePlayerLookupLatch(this);
    if ((queryFlags & kPointQueryEnabled) != 0) PostPointQuery(this);
    UpdateControllerHold(this);
    HandBoundValue(this);
    StampMarkedTarget(this);
    RefreshOptionFlags(this);
    ArmGroundProbes(this);
    if (updateLevel != kUpdateLevelMinimal) FullUpdate(now);
    // Last, at every update level: what the character presents is handed over every frame.
    PresentationSteps(this);
}

void Character::FullUpdate(GameTime now) {
    CharacterRunCounts::NoteFullUpdate();
    SyncPresentationState(this);
    const int32_t mode = GetSessionMode();
    sessionModeSink = mode == 3 || mode == 4 ? 1 : 0;
    UpdateActivityAccumulator(this);
    UpdateCoordinatorRole(this);
    UpdateTargetPosition(this);
    UpdateReferenceLocation(this);
    UpdateVolumeContact(this);
    StampIf(IsVetoedByLink(), &linkVetoStamp, &linkClearStamp, now);
    const LocalPlayerRecord* local = GetLocalPlayerRecord();
    if (local != nullptr && (local->flags & kScreenSizeStatusBit) != 0 && PassesScreenSizeTest(this, 0))
        screenSizeStamp = now;
    UpdatePrimaryRecordStamps(this, now);
    knowledgeWeightAnswer = StepKnowledgeWeight(&knowledgeWeight, this, GetPrimaryKnowledgeRecord(this));
    const WorldEntity* player = GetPlayerCharacter();
    if (TestPlayerRelationA(player)) playerTestStampA = now;
    if (TestPlayerRelationB(player)) playerTestStampB = now;
    if (GetCharacterDebugVariables()->playerTargetRecords != 0) {
        EntityHandle playerHandle;
        SubmitTargetRecord(this, *MakeEntityHandle(&playerHandle, player), kPlayerTargetRecordKind);
    }
    OnUpdateStep();
    BroadcastToKnowledgeSubjects(this);
    TryItemReactionA(this);
    TryItemReactionB(this);
    UpdateIdleStamp(this);
    UpdateFocusReference(this);
    UpdateSightPoint(this);
    UpdateReferenceStamp(this);
    UpdateReferenceTransform(this);
    UpdateHook(this);
    UpdateLinkedClassFlag(this);
    if (eventTracker != nullptr) EventTracker::Update(eventTracker, this);
    SmoothModuleValue(this, moduleValueTarget);
    EndTimedControlHold(this, now);
    AnnounceTarget(this);
    RunDeferredUse(this);
    RenewDefaultRequest(this);
    ScoreScreenPresence(this);
    if (PresenceAbsent(this) || IsStampConditionMet()) presenceStamp = now;
    if ((updateFlagsA & kPlacementPending) != 0) {
        ApplyPlacement(this, placementPointSet != 0 ? &placementPoint : nullptr);
        updateFlagsA &= static_cast<uint8_t>(~kPlacementPending);
    }
    AddParameterName(this);
    UpdatePositionTrail(this);
    ComputeBlendState(&blendState, this);
    if ((modeFlags & kTimedMode) != 0) ExpireTimedMode(this);
    if (registeredIndex != EntityIndexTable::kNoIndex) EntityIndexTable::Step(registeredIndex, now);
    if ((helperFlags & kAttachedHelperActive) != 0) UpdateAttachedHelper(this);
    RunDebugSelection(this);
    UpdateAreaMembership(this);
    ApplyStoredOrDefaultValue(&storedValueRecord, selectedEntry == kDefaultValueEntry);
    StampIf(IsInSpecialState(), &specialStateStamp, &normalStateStamp, now);
    if (!IsInStateA()) notInStateAStamp = now;
}

void Character::UpdatePlayerLookupLatch(Character* character) {
    const GameTime now = NowOf(character);
    if (GetPlayerCharacter() != nullptr && HasDistinguishedLookupEntry(character))
        character->playerLookupStamp = now;
    if ((character->awarenessFlags & kPlayerLookupLatch) != 0) {
        if (now - character->playerLookupStamp > kLatchClearAfter)
            character->awarenessFlags &= static_cast<uint8_t>(~kPlayerLookupLatch);
        return;
    }
    if (now - character->slotStamps[0] > kLatchSetAfter) character->awarenessFlags |= kPlayerLookupLatch;
}

void Character::PostPointQuery(Character* character) {
    const Vec4 point =
        character->transform.position + Transform::Rotate(&character->transform, kPointQueryOffset);
    const auto* base = reinterpret_cast<const uint8_t*>(static_cast<const WorldEntity*>(character));
    const auto* member = reinterpret_cast<const uint8_t*>(&character->pointQueryResult);
    const WorldEntity* blockOwner =
        character->handleSlot != nullptr ? character->handleSlot->entity.load() : nullptr;
    Check(blockOwner == character && member >= base &&
              member + sizeof(PointQueryResult) <= base + sizeof(Character),
          "member inside the character's block",
          "the point query's result member lies outside the character");
    const EntityHandle own = character->GetHandle();
    const PointQueryContext context{own, static_cast<uint32_t>(member - base)};
    PointQueryService::Post(own, point, kPointQueryRadius, &DeliverPointQuery, context);
}

void Character::UpdateLinkedClassFlag(Character* character) {
    character->linkedClassFlag = 0;
    const WorldEntity* linked = character->linkedHandle.Resolve();
    if (linked == nullptr) return;
    if (IsOfClass(linked->typeRecord, TypeRegistry::Find(kLinkedClassTypeHash)))
        character->linkedClassFlag = 1;
}

void Character::ExpireTimedMode(Character* character) {
    const BehaviourModule* module0 = character->behaviourModules != nullptr
                                         ? BehaviourModuleTable::GetModule(character->behaviourModules, 0)
                                         : nullptr;
    const bool requested = module0 != nullptr &&
                           (module0->flags & (BehaviourModule::kRequestA | BehaviourModule::kRequestB)) != 0;
    const bool moduleHold = requested && (character->holdFlags & kModuleHold) != 0;
    const GameTime now = NowOf(character);
    const bool ended =
        (character->timedModeEnd == kFarFuture && !moduleHold) || now > character->timedModeEnd;
    if (ended) {
        character->modeFlags &= static_cast<uint8_t>(~kTimedMode);
        character->timedModeEnd = kNeverTime;
        character->OnTimedModeChanged(0.0f);
    }
    character->markFlags |= kTimedModeMark;
}

void Character::UpdateAreaMembership(Character* character) {
    static ProfileRecord profile{"area membership"};
    const uint64_t profileStart = ProfileScope::Begin(&profile);
    const AreaVolumeRef oldProbe = character->probeArea;
    const AreaVolumeRef oldInteraction = character->interactionArea;
    AreaVolumeRef newProbe;
    if (!character->ActionGate()) {
        Vec4 probe;
        newProbe = FindAreaVolumeAt(*character->GetProbePosition(&probe));
    }
    AreaVolumeRef newInteraction;
    Vec4 point;
    if (InteractionRecord::GetPoint(GetInteractionRecord(character), &point))
        newInteraction = FindAreaVolumeAt(point);
    character->probeArea = newProbe;
    character->interactionArea = newInteraction;
    // Membership is the union of both areas: leave what dropped out of it, enter what is new.
    AreaVolumeRef before[2];
    AreaVolumeRef after[2];
    int32_t beforeCount = 0;
    int32_t afterCount = 0;
    AddMember(before, &beforeCount, oldProbe);
    AddMember(before, &beforeCount, oldInteraction);
    AddMember(after, &afterCount, newProbe);
    AddMember(after, &afterCount, newInteraction);
    for (int32_t i = 0; i < beforeCount; ++i) {
        if (!Holds(after, afterCount, before[i])) AreaVolumes::Leave(before[i]);
    }
    for (int32_t i = 0; i < afterCount; ++i) {
        if (!Holds(before, beforeCount, after[i])) AreaVolumes::Enter(after[i]);
    }
    ProfileScope::End(&profile, profileStart);
}

void Character::UpdateIdleStamp(Character* character) {
    if (!character->IsIdle()) {
        character->idleByte = 0;
        return;
    }
    if (character->idleByte != 0) return;
    character->idleByte = 1;
    character->idleSinceStamp = NowOf(character);
}

void Character::SyncPresentationState(Character* character) {
    character->presentationLevel = character->IsIdle() || MayActGate(character) ? 0 : 2;
}
