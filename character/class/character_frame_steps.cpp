// The character's steps in the world update and the frame phases, and the engine's entity
// tick that runs the update and the six frame steps.

#include <atomic>
#include <cmath>
#include <string>

#include "animation/limb_ik.h"
#include "character/class/character.h"
#include "character/core/movement_corrections.h"
#include "character/variants/character_variant_d.h"
#include "components/component_frame_work.h"
#include "engine/actors/component_table.h"
#include "engine/animation/animation.h"
#include "engine/animation/character_pose.h"
#include "engine/core/run_summary.h"
#include "engine/data/keyed_vector.h"
#include "engine/navigation/locomotion.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_state_object.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/types/bone_effects.h"
#include "entities/types/limb_controller_set.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "gameplay/requests/request_holder.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/stimulus_ring.h"
#include "navigation/nav_agent.h"
#include "options/frame_state.h"
#include "options/target_eval_record.h"
#include "tasks/controller_slots.h"

namespace {

// Sent to every listener when one entity handle replaces another: (old, new).
constexpr uint64_t kHandleReplacedMessage = 0x3699ada164a15705;
// Stimuli a character leaves where it stands: always present, and by its gait while it moves.
constexpr uint64_t kPresenceStimulus = 0x77e7756cd557b406;
constexpr uint64_t kSteppingStimulus = 0x8b00800e662a0942;
constexpr uint64_t kStridingStimulus = 0x88be5f88a9a76320;
constexpr uint64_t kGaitlessMoveStimulus = 0xbbbb167d6c2b5cd;
// The locomotion modes are the gaits 0 to 2; 3 is the mode of a move in none of them.
constexpr int32_t kNoGait = 3;
// The paired component slots whose engine steps the post-world step runs.
constexpr int32_t kFirstPairedSlot = 27;
constexpr int32_t kPairedSlotEnd = 32;
// The world groups of the world service a character may stand in.
constexpr uint32_t kPrimaryWorldGroup = 0;
constexpr uint32_t kSecondWorldGroup = 1;
// The animation parameter that plays the character's attached effect.
constexpr uint64_t kEffectParameter = 0xf9817fff570a64a4;
// Raised when an idle character sees the character it tracks wait on a request that names an
// ally of it; the fact carries the ally's script id.
constexpr uint64_t kAllyRequestSeenEvent = 0xe78e92cd35bd58c5;
constexpr uint64_t kAllyScriptIdFact = 0xf9ca998b8b7a7e93;
// Bit 6 of the entity's first flag byte: a character reduced this way solves no limbs.
constexpr uint8_t kNoLimbSolveFlag = 0x40;

bool SolvesLimbs(const Character* c) {
    return c->limbIk != nullptr && (c->flags & kNoLimbSolveFlag) == 0;
}

bool IsHeldByEngine(const Character* c) {
    return c->engineState == WorldEntity::kEngineStateHeld;
}

void StepPairedComponents(Character* c) {
    for (int32_t slot = kFirstPairedSlot; slot < kPairedSlotEnd; ++slot) {
        LogicComponent* component = Character::GetComponentOfOwner(c, slot);
        if (component == nullptr) continue;
        component->Tick();
        ComponentFrameWork::Note(slot);
    }
}

void RefreshPairedComponents(Character* c) {
    for (int32_t slot = kFirstPairedSlot; slot < kPairedSlotEnd; ++slot) {
        if (LogicComponent* component = Character::GetComponentOfOwner(c, slot)) component->Refresh();
    }
}

// The character's stimuli sound where it stands, from itself, at unit strength.
void PostStimulus(const Character* c, uint64_t key) {
    StimulusRing::PostAtPosition(key, c->transform.position, c->GetHandle(), 1.0f, nullptr);
}

// Only a moving character sounds how it moves: its gait, or the move outside every gait.
void PostMovementStimuli(const Character* c) {
    PostStimulus(c, kPresenceStimulus);
    if (Locomotion::GetMoveState(c) != Locomotion::kMoving) return;
    const int32_t gait = c->GetLocomotionMode();
    if (gait == kNoGait) PostStimulus(c, kGaitlessMoveStimulus);
    if (gait == 0) PostStimulus(c, kSteppingStimulus);
    if (gait == 1 || gait == 2) PostStimulus(c, kStridingStimulus);
}

// The ally named by the open request of the character this one tracks, or null: the request
// must be under way (held, not done) and name a live character allied with this one.
Character* AllyOfTrackedRequest(const Character* c, RequestHolder** request) {
    const Character* tracked = Character::Cast(c->GetFallbackTrackedEntity());
    if (tracked == nullptr || tracked->requestSlot == nullptr) return nullptr;
    RequestHolder* holder = tracked->requestSlot;
    if (RequestHolder::IsEmpty(holder) || RequestHolder::IsDone(holder)) return nullptr;
    const EntityHandle* named = TypedPayload::GetTarget(holder->Payload());
    Character* ally = named != nullptr ? Character::Cast(named->Resolve()) : nullptr;
    if (ally == nullptr || !TeamRelations::AreAllied(c->team, ally->team)) return nullptr;
    *request = holder;
    return ally;
}

// The tracked character's request is seen through: the event names its ally, and the request
// reports back.
void RaiseAllyRequestSeen(const Character* c) {
    RequestHolder* request = nullptr;
    const Character* ally = AllyOfTrackedRequest(c, &request);
    if (ally == nullptr) return;
    KeyedValueList<1> facts;
    facts.Set(kAllyScriptIdFact, TypedValue::MakeKey(ally->scriptId));
    EventContextWithNearby context;
    EventContext::ConstructWithNearby(&context, c->GetHandle(), 0, 0, nullptr);
    EventService::RaiseFromContext(EventService::Get(), kAllyRequestSeenEvent, &context, &facts.values,
                                   nullptr, 0);
    RequestHolder::Complete(request);
}

// The speed word of the animation's first pose record follows the character's speed.
void WritePoseSpeed(Character* c) {
    PoseRecord* pose = AnimationComponent::GetPoseRecord(Entity::GetAnimationComponent(c), 0);
    if (pose == nullptr) return;
    Vec4 velocity;
    c->GetVelocity(&velocity);
    pose->speed = std::sqrt(Dot3(velocity, velocity));
}

// The movement body's step, the body placed where it stands, and the agent's step when it
// asks for one.
void StepMovementAndAgent(Character* character) {
    character->MovementStep();
    PhysicsBody::Place(&character->physicsBody, character->transform.position);
    NavAgentRecord* agent = &character->navAgent;
    if (agent->index != NavAgentRecord::kUnbound && agent->stepRequested != 0)
        NavigationService::StepAgent(agent, character->transform.position, GetFrameTime());
}

std::atomic<uint64_t> g_worldSteps{0};
std::atomic<uint64_t> g_worldStepRecords{0};

// "N world steps took M world-step records"
std::string DescribeWorldSteps() {
    return std::to_string(g_worldSteps.load()) + " world steps took " +
           std::to_string(g_worldStepRecords.load()) + " world-step records";
}

const RunSummary::Registration kWorldStepsSummary{"world steps", &DescribeWorldSteps};

}  // namespace

void Character::FrameUpdate() {
    CharacterTicker::Step(&ticker);
    Update();
    UpdateOwnedObjects(0, 0, 0);
    Entity::StepStateObject(this, 0, 0, 0);
    // The facts are rewritten at most once a frame; a table nothing filled stays empty.
    RefreshKeyedValues(0, nullptr, nullptr);
    // Every component's frame work (the movement component's first step among them), then,
    // after the pose and the post-world step, every component's late step.
    ComponentTable::Tick(componentTable, this);
    MotionStep();
    PoseStep();
    // The named points and a marker follow the pose just placed.
    UpdateNamedPoints();
    UpdateMarker(0, 0, 0);
    PostWorldStep();
    BoneEffectSlots::Update(effectSlots, this);
    ComponentTable::LateTick(componentTable);
    PhysicsStep();
    UpdateWorldGroup();
    TargetSlotsStep(0, 0, 0);
    SnapshotStep(0, 0, 0);
    WriteFrameSnapshot(this);
    // The engine's questions of the class once its frame is done: its spatial queries, its
    // presence record, its controller record, the state it stands in, its readiness and its
    // definition byte.
    RunStateRecordQueries(0, 0, 0);
    UpdatePresenceRecord();
    CheckControllerRecord();
    SelectStateHash(&selectedState, 0);
    readyAnswer = CheckReadiness() ? 1 : 0;
    definitionByteAnswer = TestDefinitionByte169() ? 1 : 0;
}

void Character::TickKnowledge(Character* character, Character* self) {
    if (character->knowledge == nullptr) return;
    character->knowledge->Tick(self);
}

void Character::WorldStep(Character* character) {
    StepMovementAndAgent(character);
    UpdateNavAgent(character);
    RefreshBlockedFlag(character);
    g_worldSteps.fetch_add(1, std::memory_order_relaxed);
    const uint64_t frame = ClockOf(character)->frame;
    if (!WorldStepRecord::NeedsRefresh(&character->worldStepRecord, frame, 0)) return;
    g_worldStepRecords.fetch_add(1, std::memory_order_relaxed);
    if (character->GetSelectedRecord() == nullptr) {
        character->unselectedStamp = NowOf(character);
        WorldStepRecord::Reset(&character->worldStepRecord);
    }
    WorldStepRecord::Copy(&character->worldStepRecord, WorldStepRecord::MakeDefault(frame));
}

void Character::FrameStep(Character* character) {
    character->frameFlags |= kFrameStepRan;
    character->HoldOffFrames = character->HoldOffFrames > 0 ? character->HoldOffFrames - 1 : 0;
    if ((character->flags & kFrameActiveFlag) == 0) return;
    if (character->IsActionBlocked()) {
        BlockedStepA(character);
        BlockedStepB(character);
        return;
    }
    // The movement body's step.
    character->PhaseTwoWork();
}

void Character::PhaseTwoWork() {
    Locomotion::Step(this, static_cast<float>(TimeToSeconds(ClockOf(this)->elapsed)));
}

// The record and pose steps are the engine's; the limb solver takes this frame's targets unless
// an action holds the character's pose.
void Character::PoseStep() {
    if (pose != nullptr) CharacterPose::Place(pose, transform);
    LimbControllerSet::Update(limbControllers);
    if (SolvesLimbs(this) && !ActionGate()) {
        LimbTargets targets;
        GetLimbTargets(&targets, this);
        poseFlags &= static_cast<uint8_t>(~kPoseLimbsPending);
        LimbIKSolver::Step(limbIk, targets);
    }
}

LimbTargets* Character::GetLimbTargets(LimbTargets* out, const Character* character) {
    *out = LimbTargets{character->limbTarget, character->limbTargetMask};
    return out;
}

void Character::PostWorldStep() {
    if (IsHeldByEngine(this)) return;
    CharacterBase::PostStep(this);
    StepPairedComponents(this);
    const GameTime now = NowOf(this);
    if (IsIdle()) {
        RaiseAllyRequestSeen(this);
        idleStamp = now;
    } else {
        activityStamp = now;
    }
    WritePoseSpeed(this);
    PostMovementStimuli(this);
    // The effect entity lasts as long as the animation parameter that plays the effect.
    if (effectEntity.IsLive() &&
        AnimationComponent::FindParameter(Entity::GetAnimationComponent(this), kEffectParameter) == nullptr)
        effectEntity.Clear();
}

void Character::PhysicsStep() {
    excludedRecordCount = 0;
    exclusiveRecord = 0;
    stepCountdown = stepCountdown > 0 ? stepCountdown - 1 : 0;
    if (IsHeldByEngine(this)) return;
    if (holdSteps > 0) --holdSteps;
    StepMovementCorrections(this, GetPlayerCharacter());
    UpdateTrackedStillStamp(this);
    UpdatePlayerApproachStamp(this);
    EmitPulseSignal(this);
    EmitPointSignal(this);
    UpdateModuleTarget(this);
    if (SolvesLimbs(this)) LimbIKSolver::LateStep(limbIk);
    SmoothExternalValue(this);
    PostAttachmentQuery(this);
}

void Character::UpdateWorldGroup() {
    // The throw arc cast during the last physics step is read while the character is held.
    if (IsActionBlocked() && ClockOf(this)->elapsed != 0) {
        if (CharacterVariantD* thrower = CharacterVariantD::CastAny(this))
            CharacterVariantD::CollectTrajectoryResult(thrower);
    }
    uint32_t wanted = kSecondWorldGroup;
    if (UsesPrimaryWorldGroup()) {
        wanted = kPrimaryWorldGroup;
    } else if ((stepFlags & kThirdWorldGroup) != 0) {
        wanted = kThirdWorldGroup;
    }
    if (updateGroup != wanted) SetWorldGroup(wanted, 0);
}

// The entity step is the engine's; the target slots keep no per-frame state of their own yet.
void Character::TargetSlotsStep(uint8_t /*flag*/, int32_t /*b*/, int32_t /*c*/) {}

void Character::SnapshotStep(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {
    RefreshStampFlags(this);
    // Only the two flags: the whole refresh also drops every interaction list, which would leave
    // no list fresh for a point search in the next frame.
    UpdateTargetNavFlag(this);
    UpdatePrimaryRecordNavFlag(this);
    RefreshPairedComponents(this);
}

void Character::RefreshStampFlags(Character* character) {
    (void)character;
}

void Character::ReplaceHandleReferences(Character* character, const EntityHandle& oldHandle,
                                        const EntityHandle& newHandle) {
    if (character->knowledge != nullptr) character->knowledge->ReplaceHandleEverywhere(oldHandle, newHandle);
    if (character->referencedHandle == oldHandle) character->referencedHandle = newHandle;
    if (character->trackedHandle == oldHandle) character->trackedHandle = newHandle;
    if (character->controllerSlots != nullptr)
        ControllerSlots::ReplaceHandle(character->controllerSlots, oldHandle, newHandle);
    character->ReplaceHandle(oldHandle, newHandle);
    TypedValue reply;
    SendNamedMessage(&reply, EntityHandle{}, kHandleReplacedMessage, character->GetHandle(),
                     TypedValue::MakeHandle(oldHandle), TypedValue::MakeHandle(newHandle));
}

bool Character::IsIdle() const {
    const int32_t state = Locomotion::GetMoveState(this);
    return state != Locomotion::kPreparing && state != Locomotion::kMoving;
}
