/*
 * Makes a character follow a target by switching a state runner between moving and waiting. Each
 * update chooses a destination first; hasDestination then decides the state, and the current state
 * is ticked only when no switch was needed. The move state keeps a MoveToTask as sub task and
 * feeds it destination, mode and group state hash, while the wait state stands and keeps a
 * Task3382 running. Both states share the task's target, settings and timers, so the target must
 * be resolved before a move step runs.
 */
#include "tasks/taskd828.h"

#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/class/pose_values.h"
#include "character/variants/character_variants.h"
#include "components/character_component0.h"
#include "engine/core/fixed_string.h"
#include "engine/core/random.h"
#include "engine/data/named_records.h"
#include "engine/interaction/interaction.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/region_sets.h"
#include "engine/world/world.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "knowledge/event_tracker.h"
#include "options/frame_state.h"
#include "tasks/action_tasks.h"
#include "tasks/move_to_task.h"
#include "world/attached_state.h"

namespace {

TaskTypeDescriptor g_taskD828{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_taskD828, "TaskD828", TaskD828::kTypeId, TaskD828::Create, sizeof(TaskD828),
                               sizeof(TaskD828Params), StateTask::kTypeId);
    return true;
}();

// The move-mode change gates.
constexpr GameTime kUpSinceSpeedUp = Units(270);
// A rise in mode waits twice as long after a slow-down (540) as after an earlier rise (270), which
// damps changing back and forth.
constexpr GameTime kUpSinceSlowDown = Units(540);
constexpr GameTime kUpMoveStateAge = Units(240);
constexpr GameTime kDownSinceSpeedUp = Units(390);
constexpr GameTime kDownSinceSlowDown = Units(270);
constexpr GameTime kDownMoveStateAge = Units(300);
constexpr GameTime kDefaultRecheck = Units(300);
// Seconds: the wait-state stand, the aim durations and the two aim-delay ranges.
constexpr float kWaitTimeLow = 2.0f;
constexpr float kWaitTimeHigh = 4.0f;
constexpr float kAimLow = 1.0f;
constexpr float kAimHigh = 2.0f;
constexpr float kMoveAimDelayLow = 0.5f;
constexpr float kMoveAimDelayHigh = 1.0f;
constexpr float kWaitAimDelayLow = 1.0f;
constexpr float kWaitAimDelayHigh = 2.0f;
// Facing while walking: a slow variant D at a middle distance turns toward the target.
constexpr float kSlowSpeedSq = 0.25f;
constexpr float kFaceDistMin = 2.0f;
constexpr float kFaceDistMax = 8.0f;
// The speed curve: slow close by, neutral at the preferred distance, faster far away.
constexpr float kSpeedCurveFar = 1.3f;
constexpr float kSpeedCurveFarB = 1.5f;
constexpr uint64_t kSpecialControllerA = 0xda3f8cadc25024f4;
constexpr uint64_t kSpecialControllerB = 0x5d8b4ca459b9a978;

// The cast holds because both state descriptors are local to this code and are entered only on a
// TaskD828's own runner.
class FollowState : public TaskState {
public:
    TaskD828* Task() const { return static_cast<TaskD828*>(Node()); }
};

class MoveState : public FollowState {
public:
    void OnEntry(const void* argument) override;
    bool Tick() override;
    void Exit() override;
};

class WaitState : public FollowState {
public:
    void OnEntry(const void* argument) override;
    bool Tick() override;
    // Clearing the stamp makes IsWaitOver answer false once the wait state is left.
    void Exit() override { Task()->waitUntil = NeverStamp; }
};

// The 19 is the character count of "TaskD828::MoveState"; a renamed state needs the text and the
// length changed together.
const StateDescriptor kMoveState{&CreateStateInPlace<MoveState>, "TaskD828::MoveState",
                                 HashName64("TaskD828::MoveState", 19), sizeof(MoveState)};
const StateDescriptor kWaitState{&CreateStateInPlace<WaitState>, "TaskD828::WaitState",
                                 TaskD828::kHoldStateId, sizeof(WaitState)};

GameTime RandomSpan(float low, float high) {
    return SecondsToClockTicks(RandomRange(low, high));
}

bool IsVariantB(const WorldEntity* entity) {
    return entity != nullptr && CharacterVariantB::CastAny(const_cast<WorldEntity*>(entity)) != nullptr;
}

// Class X is the distinguished character, the one the look request can follow by itself;
// class Y is any character.
bool IsClassX(const WorldEntity* entity) {
    return entity != nullptr && entity == GetPlayerCharacter();
}

bool IsClassY(const WorldEntity* entity) {
    return entity != nullptr && Character::Cast(const_cast<WorldEntity*>(entity)) != nullptr;
}

CharacterComponent0* MotionComponentOf(const Character* character) {
    return CharacterComponentTable::GetMotionComponent(
        static_cast<const CharacterComponentTable*>(character->componentTable));
}

// No character of this engine locks its move mode, so the mode gates alone decide.
bool IsModeLocked(const Character* /*character*/) {
    return false;
}

// Scales by the inverse length, so (3, 0, 4) becomes (0.6, 0, 0.8). Lengths of about 0.0001 or
// less give the zero vector, and so does NaN, because the comparison is negated.
Vec4 Unit(const Vec4& v) {
    const float squared = Dot3(v, v);
    if (!(squared > 1.0e-8f)) return Vec4{};
    return v * (1.0f / std::sqrt(squared));
}

}  // namespace

TaskD828Params* TaskD828Params::Init(TaskD828Params* params, uint64_t recordId) {
    *params = TaskD828Params{};
    // A nonzero id makes ResolveTarget follow the player under that record; zero makes it read the
    // character's request instead.
    params->recordId = recordId;
    return params;
}

TaskD828::TaskD828(const TaskD828Params* record) : StateTask(kTypeId) {
    TaskD828Params::Init(&params);
    if (record != nullptr) params = *record;
    std::fill(std::begin(directionClearance), std::end(directionClearance), -1.0f);
    // kExpired lies below the clock readings ExpiryUnits produces, so every slot starts free for
    // RememberPoint to take.
    std::fill(std::begin(rememberedExpiry), std::end(rememberedExpiry), kExpired);
}

TaskNode* TaskD828::Create(const void* params, void* memory) {
    return CreateTaskNode<TaskD828, TaskD828Params>(params, memory);
}

const TaskTypeDescriptor* TaskD828::StaticType() {
    return TaskTypeRegistry::Built(&g_taskD828);
}

// The block has to hold whichever state is entered, hence the larger size. A new state class must
// be added here too.
size_t TaskD828::GetStateBlockSize() const {
    return std::max(sizeof(MoveState), sizeof(WaitState));
}

Character* TaskD828::OwnerCharacter() const {
    return Character::Cast(TaskNode::ResolveOwner(this));
}

// Compares descriptor addresses, not names or ids, so it relies on kMoveState being the one
// instance passed to the runner.
bool TaskD828::InMoveState() const {
    return runner.GetCurrentDescriptor() == &kMoveState;
}

// Each caller here follows the switch with StateRunner::Sync on the same runner; EnterWaitState is
// used the same way.
void TaskD828::EnterMoveState() {
    StateRunner::SwitchTo(&runner, &kMoveState);
}

void TaskD828::EnterWaitState() {
    StateRunner::SwitchTo(&runner, &kWaitState);
}

void TaskD828::StartRunner() {
    // A runner that is already registered is kept, while the target fields below are cleared on
    // each call so that a restart carries no stale target.
    if (!runner.IsRegistered()) {
        StateRunner::Init(&runner, this, std::max<size_t>(32, GetStateBlockSize()), 0);
        // The task drives the runner itself: Update calls TickCurrent.
        StateRunner::SetOwnerTicks(&runner, true);
    }
    target = EntityHandle{};
    targetEntity = nullptr;
    recordId = 0;
    settings = nullptr;
}

// Resets the working data, drops an unusable interaction record, chooses a first destination and
// only then enters a state, since the choice decides which one.
void TaskD828::OnStart() {
    StateTask::OnStart();
    waitUntil = nextAimTime = lastSlowDownTime = lastSpeedUpTime = NeverStamp;
    escortMatch = escortFast = hasDestination = 0;
    retryCount = probeIndex = 0;
    chosenAngle = kNoAngle;
    // With kNoMode, the first UpdateMoveMode that may change the mode adopts the wanted one
    // without waiting for the time gates.
    mode = kNoMode;
    modeGroupStateHash = 0;
    speedFactor = 1.0f;
    destination = LocationRef::Empty();
    std::fill(std::begin(directionClearance), std::end(directionClearance), -1.0f);
    std::fill(std::begin(rememberedExpiry), std::end(rememberedExpiry), kExpired);
    Character* c = OwnerCharacter();
    if (c == nullptr) return TaskNode::Finish(this, 0);
    const InteractionRecord* point = Character::GetInteractionRecord(c);
    const uint8_t kind = InteractionRecord::GetKind(point);
    // The record survives only if it is valid, of kind 1, 5 or 6, and in range. Any other is
    // replaced by an empty one before a destination is chosen.
    if (!InteractionRecord::IsValid(point) || (kind != 1 && kind != 6 && kind != 5) ||
        !Character::IsInteractionPointInRange(c, InteractionRange)) {
        InteractionRecord empty;
        InteractionRecord::Init(&empty);
        Character::SetInteractionRecord(c, empty, false);
    }
    if (!ChooseDestination(c)) return TaskNode::Finish(this, 0);
    // A successful choice need not yield a destination; with hasDestination still 0 the character
    // begins by waiting.
    hasDestination != 0 ? EnterMoveState() : EnterWaitState();
    StateRunner::Sync(&runner);
}

void TaskD828::Update() {
    Character* c = OwnerCharacter();
    if (c == nullptr) return;
    // The place a finished move was heading for is remembered and its nearby cells stamped before
    // the next destination is chosen. This has to come first, because the choice can lead to a new
    // move task replacing this one.
    if (subTask != nullptr && TaskNode::IsOfType(subTask, MoveToTask::StaticType()) &&
        TaskNode::GetStatus(subTask) == kTaskFinished) {
        LocationRef went;
        static_cast<MoveToTask*>(subTask)->GetDestination(&went);
        const Vec4 position = LocationRef::GetPosition(went);
        RememberPoint(c, position);
        if (c->eventTracker != nullptr) EventTracker::StampNearbyCells(c->eventTracker, position);
    }
    if (!ChooseDestination(c)) return TaskNode::Finish(this, 0);
    // A change of state ends the update without a tick. MoveState's entry already performs a
    // MoveStep, so ticking as well would step twice in one update.
    const bool moving = InMoveState();
    if (hasDestination != 0 && !moving) {
        EnterMoveState();
        StateRunner::Sync(&runner);
        return;
    }
    if (hasDestination == 0 && moving) {
        EnterWaitState();
        StateRunner::Sync(&runner);
        return;
    }
    StateRunner::Sync(&runner);
    if (runner.GetCurrent() != nullptr) StateRunner::TickCurrent(&runner);
}

void TaskD828::OnEnd() {
    StateTask::OnEnd();
    StopRunner();  // the current state's exit runs now, while the node and its character are there
    TaskNode::EndSubTask(this);
    target = EntityHandle{};
    targetEntity = nullptr;
    recordId = 0;
    settings = nullptr;
    // MoveStep sets this scalar from speedFactor. MoveState's exit resets it as well; here it is
    // reset whichever state the node ended in.
    if (Character* c = OwnerCharacter()) SetEntityPoseScalarOne(c);
}

// ---- settings and target ----

float TaskD828::GetMinSpeedFactor(int32_t m) const {
    const float value = settings != nullptr && m >= 0 && m <= 2 ? settings->minSpeedFactor[m] : NeutralFactor;
    return std::clamp(value, SpeedFactorFloor, SpeedFactorCeiling);
}

// ComputeSpeedFactor does not call this: it reads the settings' maximum directly and clamps it
// where it is used.
float TaskD828::GetMaxSpeedFactor(int32_t m) const {
    const float value = settings != nullptr && m >= 0 && m <= 2 ? settings->maxSpeedFactor[m] : NeutralFactor;
    return std::clamp(value, SpeedFactorFloor, SpeedFactorCeiling);
}

uint64_t TaskD828::GetModeGroupStateHash(int32_t m) const {
    return settings != nullptr && m >= 0 && m <= 2 ? settings->groupStateHash[m] : 0;
}

// True only when the stamped time has been reached and the motion component, if there is one, is
// not busy. A NeverStamp deadline means no wait is running and gives false.
bool TaskD828::IsWaitOver() const {
    const Character* c = OwnerCharacter();
    if (c == nullptr || waitUntil == NeverStamp || TaskNode::Now(this) < waitUntil) return false;
    const CharacterComponent0* motion = MotionComponentOf(c);
    return motion == nullptr || !motion->IsBusy();
}

// Finds target and settings from one of three sources. A record id in the params wins and targets
// the player; otherwise the character's request decides, a TypedPayloadA9a0 naming its own target
// and a TypedPayload6a94 using the player. All four fields are cleared first, so nothing from an
// earlier call survives.
bool TaskD828::ResolveTarget(Character* character) {
    target = EntityHandle{};
    targetEntity = nullptr;
    recordId = 0;
    settings = nullptr;
    uint64_t type = 0;
    if (params.recordId != 0) {
        recordId = params.recordId;
        // The cast is made before the record's type is known. FindIn reports the type separately,
        // and the comparison with FollowSettings::kType at the end discards the pointer when it
        // differs.
        settings = static_cast<const FollowSettings*>(
            NameRegistry::FindIn(recordId, FollowSettings::kRegistry, 0, &type));
        targetEntity = GetPlayerCharacter();
    } else if (character->requestSlot != nullptr) {
        auto* holder = character->requestSlot;
        if (const TypedPayloadA9a0* a = TypedPayloadA9a0::Cast(holder)) {
            recordId = a->definition.id;
            settings = static_cast<const FollowSettings*>(
                NameRegistry::FindIn(recordId, FollowSettings::kRegistry, 0, &type));
            targetEntity = a->target.Resolve();
        } else if (const TypedPayload6a94* b = TypedPayload6a94::Cast(holder)) {
            recordId = b->definition.id;
            settings = static_cast<const FollowSettings*>(
                NameRegistry::FindIn(recordId, FollowSettings::kRegistry, 0, &type));
            targetEntity = GetPlayerCharacter();
        }
    }
    if (targetEntity != nullptr) target = EntityHandle::FromEntity(targetEntity);
    // On failure only settings is nulled; recordId, target and targetEntity may still hold what
    // was found. Callers should go by the return value or settings, not by the target.
    if (settings == nullptr || targetEntity == nullptr || target.Resolve() == nullptr ||
        type != FollowSettings::kType) {
        settings = nullptr;
        return false;
    }
    return true;
}

float TaskD828::PreferredDistance() const {
    const Character* c = OwnerCharacter();
    return c != nullptr ? PreferredDistanceFor(c) : kUnreachable;
}

// Takes the settings' distance, or the variant's default, and raises it to at least the variant's
// base plus margin. Controller minimums can only raise it further. The flag is tested first, so
// when the controller is also a special kind only the flag's minimum applies.
float TaskD828::PreferredDistanceFor(const Character* character) const {
    const bool variantB = IsVariantB(character);
    const float start =
        settings != nullptr ? settings->preferredDistance : (variantB ? DefaultDistanceB : DefaultDistance);
    const float base = (variantB ? BaseDistanceB : BaseDistance) + DistanceMargin;
    const float preferred = std::max(start, base);
    if (TargetControllerFlag())
        return std::max(preferred, variantB ? ControllerDistanceB : ControllerDistance);
    if (IsTargetControllerSpecial()) return std::max(preferred, SpecialControllerDistance);
    return preferred;
}

// ---- the target's controller ----

const AttachedStateB* TaskD828::GetTargetController() const {
    return GetAttachedStateB(target);
}

bool TaskD828::TargetControllerFlag() const {
    const AttachedStateB* controller = GetTargetController();
    return controller != nullptr && (controller->flags & 0x01) != 0;
}

// Answers true only for an owner that casts to variant D; other characters get false whatever the
// controller is.
bool TaskD828::IsTargetControllerSpecial() const {
    const Character* c = OwnerCharacter();
    if (c == nullptr || CharacterVariantD::CastAny(const_cast<Character*>(c)) == nullptr) return false;
    const AttachedStateB* controller = GetTargetController();
    if (controller == nullptr) return false;
    // A kind no class registered under cannot be the controller's.
    for (const uint64_t kind : {kSpecialControllerA, kSpecialControllerB}) {
        const ClassDescriptor* special = TypeRegistry::Find(kind);
        if (special != nullptr && IsOfClass(controller->typeRecord, special)) return true;
    }
    return false;
}

// Rotates the local z axis by the controller's transform, drops the height and normalises again,
// giving a horizontal direction. The result is the zero vector without a controller or when its
// axis points straight up or down.
Vec4 TaskD828::TargetControllerForward() const {
    const AttachedStateB* controller = GetTargetController();
    if (controller == nullptr) return Vec4{};
    Vec4 forward = Transform::Rotate(&controller->locationTransform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    forward.y = 0.0f;
    forward.w = 0.0f;
    return Unit(forward);
}

// With a record id, no controller flag, no valid interaction and a speed factor of 1, the text
// reads "follow record around target speed 1.00".
void TaskD828::AppendDebugText(FixedString* text) const {
    if (text == nullptr) return;
    text->AppendFormat("%s", recordId != 0 ? "follow record " : "follow request ");
    const Character* c = OwnerCharacter();
    if (TargetControllerFlag())
        text->AppendFormat("at controller ");
    else if (c != nullptr && InteractionRecord::IsValid(&c->interaction))
        text->AppendFormat("at point ");
    else
        text->AppendFormat("around target ");
    text->AppendFormat("speed %.2f", speedFactor);
}

// The two requests differ only in how the target is named: the player's form takes no entity, any
// other target is passed explicitly. Duration, priority, limits and flag are the same.
void TaskD828::AimAtTarget(Character* character, GameTime duration, int32_t priority, uint8_t flag) {
    if (character == nullptr) return;
    if (IsClassX(targetEntity)) {
        TargetRequest::SetToDistinguishedCharacter(&character->targetRequest, character, &duration, priority,
                                                   &TargetRequest::kDefaultLimits, flag);
    } else {
        TargetRequest::SetEntity(&character->targetRequest, character, targetEntity, &duration, priority,
                                 &TargetRequest::kDefaultLimits, flag);
    }
}

// ---- move mode and speed ----

void TaskD828::UpdateMoveMode(Character* character, bool allowChange) {
    // Works in three stages: derive a wanted mode from escort flags and distances, clamp it to the
    // settings' range, then adopt it if allowChange and the time gates permit. Group state hash
    // and speed factor are refreshed even when the mode stays. Requires a successful
    // ResolveTarget, as targetEntity and settings are read directly.
    const GameTime now = TaskNode::Now(this);
    const Vec4 toTarget = targetEntity->transform.position - character->transform.position;
    const float d = std::sqrt(Dot3(toTarget, toTarget));
    const float dy = toTarget.y;
    // The shorter of the nav distances to the chosen destination and to the target's own place, so
    // a nearby destination keeps p small even when the target is far off.
    const float p =
        std::min(Character::NavDistanceTo(character, destination),
                 Character::NavDistanceTo(
                     character, Character::ResolveLocation(character, targetEntity->transform.position)));
    const bool moving = InMoveState();
    int32_t wanted = 0;
    if (escortFast != 0) {
        wanted = 2;
    } else if (escortMatch != 0) {
        // Mode 0 uses the straight distance, not the path. The height test is signed, so it only
        // rules out targets too far above. The margin widens the band while waiting: if
        // nearDistance were 4 and the margin 1, a target at 4.5 would give mode 0 when waiting but
        // go on to the path tests when moving.
        wanted = 1;
    } else if (dy <= ModeHeightLimit && d < settings->nearDistance + (moving ? 0.0f : ModeStateMargin)) {
        wanted = 0;
    } else if (p > settings->farDistance) {
        wanted = 2;
    } else if (p > settings->nearDistance - (mode >= 1 && mode != kNoMode ? ModeHysteresis : 0.0f)) {
        // Once mode 1 or higher is in use the threshold drops by ModeHysteresis, so a path length
        // hovering around nearDistance does not flip the wanted mode.
        wanted = 1;
    }
    // A character inside a restricted region with a destination outside it wants mode 2 whatever
    // the distances say, though the clamp that follows still limits it.
    if (RegionSets::Contains(RegionSets::Set::kRestricted,
                             Character::ResolveLocation(character, character->transform.position)) &&
        !RegionSets::Contains(RegionSets::Set::kRestricted, destination))
        wanted = 2;
    // std::clamp needs its low bound not above its high one. Taking the larger of the two as the
    // upper bound ensures this: minMode 2 with maxMode 1 clamps to 2.
    wanted = std::clamp(wanted, settings->minMode, std::max(settings->minMode, settings->maxMode));
    const RunnerState* current = runner.GetCurrent();
    const GameTime inState = current != nullptr ? now - current->entryTime : 0;
    const bool locked = IsModeLocked(character);
    // Either escort flag bypasses the gates for speeding up. Otherwise both stamps must be old
    // enough and a move state must have lasted longer than kUpMoveStateAge.
    const bool up = escortMatch != 0 || escortFast != 0 ||
                    (!locked && now - lastSpeedUpTime > kUpSinceSpeedUp &&
                     now - lastSlowDownTime > kUpSinceSlowDown && !(moving && inState <= kUpMoveStateAge));
    // Slowing down has no escort bypass. Ages of 400 since a speed-up, 280 since a slow-down and
    // 310 in the move state pass here but fail the timed part of the test above, which wants more
    // than 540 since a slow-down.
    const bool down = !locked && now - lastSpeedUpTime > kDownSinceSpeedUp &&
                      now - lastSlowDownTime > kDownSinceSlowDown &&
                      !(moving && inState <= kDownMoveStateAge);
    if (allowChange) {
        // The first mode skips the gates and stamps both times, so later changes are measured from
        // this moment.
        if (mode == kNoMode) {
            lastSlowDownTime = lastSpeedUpTime = now;
            mode = wanted;
        } else if (wanted < mode && down) {
            lastSlowDownTime = now;
            mode = wanted;
        } else if (wanted > mode && up) {
            lastSpeedUpTime = now;
            mode = wanted;
        }
    }
    modeGroupStateHash = mode == kNoMode ? 0 : settings->groupStateHash[mode];
    speedFactor = ComputeSpeedFactor(character, p);
}

float TaskD828::ComputeSpeedFactor(const Character* character, float x) const {
    // Combines three values: u, the factor wanted for distance x; lo, the mode's minimum; and t,
    // an upper cap. The cap is applied last, so it wins even over the minimum.
    const bool known = mode >= 0 && mode <= 2;
    // Mode 3 has no per-mode value: the preferred distance stands in for it.
    const float c = known ? modeValueB[mode] : PreferredDistanceFor(character);
    const float lo =
        known ? GetMinSpeedFactor(mode) : std::clamp(NeutralFactor, SpeedFactorFloor, SpeedFactorCeiling);
    const float hi = known && settings != nullptr ? settings->maxSpeedFactor[mode] : NeutralFactor;
    const bool variantB = IsVariantB(character);
    FollowCurve curve;
    curve.Add(0.0f, SlowFactor);
    curve.Add(PreferredDistanceFor(character), NeutralFactor);
    // The last point lies at four times the preferred distance: for a distance of 3 the far
    // factor, 1.3 or 1.5 for variant B, is reached at 12.
    curve.Add(PreferredDistanceFor(character) * 4.0f, variantB ? kSpeedCurveFarB : kSpeedCurveFar);
    float t = curve.EvaluateAt(x);
    // With unseen at 0 the curve's result is discarded. Variant B is then capped at neutral, the
    // others at the mode's maximum held between floor and ceiling.
    if (unseen == 0)
        t = variantB ? NeutralFactor : std::min(std::max(hi, SpeedFactorFloor), SpeedFactorCeiling);
    float u = NeutralFactor;
    // An escort match fixes the wanted factor regardless of distance, but the minimum and the cap
    // still apply to it.
    if (escortMatch != 0) {
        u = EscortSpeedFactor;
    } else {
        const float v = std::min(c * FarScale, c + FarOffset);
        const float n = std::max(c * NearScale, c + NeutralFactor);
        if (x > v) {
            u = RemapClamped(v, std::min(c * FarScale2, c + FarOffset2), NeutralFactor, FastFactor, x);
        } else if (x < n) {
            u = RemapClamped(n, std::max(c * NearScale2, c + NearOffset2), NeutralFactor, SlowFactor, x);
        }
    }
    return std::min(std::max(u, lo), t);
}

// Decides whether the mode and the running move may change in this step. The order of tests is the
// priority: an escort match or standing in a restricted region overrides a holding motion
// component, and holding in turn overrides unseen.
bool TaskD828::CanReplan(const Character* character) const {
    if (escortMatch != 0) return true;
    if (RegionSets::Contains(RegionSets::Set::kRestricted,
                             Character::ResolveLocation(character, character->transform.position)))
        return true;
    const CharacterComponent0* motion = MotionComponentOf(character);
    if (motion != nullptr && motion->IsHolding()) return false;
    if (unseen != 0) return true;
    const float r = Locomotion::GetRemainingPathLength(character);
    const int32_t s = Entity::QueryStateLevel(character);
    // State level 3, a character that is not unblocked, or no path left each allow a new plan
    // without looking at the remaining length.
    if (s == 3 || !Locomotion::IsUnblocked(character) || r == 0.0f) return true;
    const float scale = s >= 0 && s <= 2 ? modeValueB[s] : 0.0f;
    // Refuses when little of the path remains: if the scaled limit were 2, a remaining 1.5 would
    // refuse and 2 would allow. A level outside 0 to 2 gives a limit of 0, which any non-negative
    // length passes.
    return !(r < scale * ReplanScale);
}

// ---- remembered positions ----

int32_t TaskD828::ExpiryUnits(GameTime now) {
    // The float conversion saturates: a time beyond the 32-bit range of units keeps the end
    // value rather than wrapping.
    const double units = static_cast<double>(now) * RememberScale / ClockSpanFactor;
    // Only NaN differs from itself. It yields kExpired, and no slot lies below that, so nothing is
    // then stored or expired.
    if (!(units == units)) return kExpired;
    // Stopping kRememberLife short of the maximum leaves room for RememberPoint to add that
    // lifetime without overflow.
    if (units >= static_cast<double>(INT32_MAX - kRememberLife)) return INT32_MAX - kRememberLife;
    // One above kExpired, so that a slot never used still compares as older than the earliest
    // reading.
    if (units <= static_cast<double>(kExpired + 1)) return kExpired + 1;
    return static_cast<int32_t>(units);
}

void TaskD828::RememberPoint(const Character* character, const Vec4& position) {
    const int32_t u = ExpiryUnits(TaskNode::Now(this));
    (void)character;
    for (int32_t i = 0; i < kRemembered; ++i) {
        // Takes the first slot whose expiry is before now; one expiring exactly now still counts
        // as live. At u = 100, slots of 120, 100 and 90 lead to the third being reused. When every
        // slot is live the new point is dropped and no older one gives way.
        if (rememberedExpiry[i] >= u) continue;
        rememberedExpiry[i] = u + kRememberLife;
        rememberedX[i] = position.x;
        rememberedZ[i] = position.z;
        return;
    }
}

void TaskD828::ExpireRememberedPoints(const Character* character) {
    (void)character;
    const int32_t u = ExpiryUnits(TaskNode::Now(this));
    for (int32_t i = 0; i < kRemembered; ++i) {
        if (rememberedExpiry[i] >= u) continue;
        // The proximity test reads no expiry, so stale points drop out only after this has run. A
        // distance to FLT_MAX squares to infinity, which is not below the radius. The expiry is
        // left alone and the slot stays free.
        rememberedX[i] = FLT_MAX;
        rememberedZ[i] = FLT_MAX;
    }
}

bool TaskD828::IsNearRememberedPoint(const Vec4& point) const {
    // Eight entries a step, every entry tested: expired ones hold FLT_MAX and never pass.
    bool near = false;
    // The inner loop does not check the array's end, so kRemembered has to remain a multiple of
    // eight.
    for (int32_t i = 0; i < kRemembered; i += 8) {
        for (int32_t j = i; j < i + 8; ++j) {
            const float dx = point.x - rememberedX[j];
            const float dz = point.z - rememberedZ[j];
            // Only x and z are compared, so points above one another count as near.
            near |= dx * dx + dz * dz < RememberRadiusSq;
        }
    }
    return near;
}

// ---- the states ----

void TaskD828::PushFaceTask() {
    Character* c = OwnerCharacter();
    Task3382Params face;
    Task3382Params::Init(&face);
    // A variant B follower, or a target that is not a character, gets a delay that never expires.
    // For a character target the delay is zero while its controller flag is set and
    // kDefaultRecheck otherwise.
    if (IsVariantB(c)) {
        face.recheckDelay = NeverExpires;
    } else if (IsClassY(targetEntity)) {
        face.recheckDelay = TargetControllerFlag() ? ZeroTimeSpan : kDefaultRecheck;
    } else {
        face.recheckDelay = NeverExpires;
    }
    TaskNode::PushSubTask(this, Task3382Params::kTypeId, &face);
}

bool TaskD828::MoveStep(Character* character) {
    // The switch happens while the move state's own entry or tick is still on the stack, so the
    // step returns at once and touches nothing more.
    if (!LocationRef::IsValid(destination)) {
        hasDestination = 0;
        EnterWaitState();
        StateRunner::Sync(&runner);
        return true;
    }
    const bool replan = CanReplan(character);
    const GameTime now = TaskNode::Now(this);
    const bool y = IsClassY(targetEntity);
    // A target that is not a character, or one whose controller flag is set, is aimed at again on
    // every step. Other characters are re-aimed only after a random 0.5 to 1 second.
    if (!y || TargetControllerFlag() || now > nextAimTime) {
        AimAtTarget(character, RandomSpan(kAimLow, kAimHigh), kAimPriority, y ? 0 : 1);
        nextAimTime = now + RandomSpan(kMoveAimDelayLow, kMoveAimDelayHigh);
    }
    // Has to run before the move parameters are filled in, because it sets mode,
    // modeGroupStateHash and speedFactor. The replan answer also decides whether the mode may
    // change.
    UpdateMoveMode(character, replan);
    SetEntityPoseScalar(character, speedFactor);
    MoveToTaskParams move;
    MoveToTaskParams::Init(&move);
    move.destination = destination;
    move.settings.moveMode = mode;
    move.settings.groupStateHash = modeGroupStateHash;
    move.settings.intSettingB = 0;
    move.settings.floatSettingC = MoveFloatC;
    move.settings.hasDirection = 0;
    move.hasFacingPoint = 0;
    move.requireInsideContainer = (character->spawnBytes[0] & 0x02) != 0 ? 1 : 0;
    move.controllerRequest = ControllerRequest{};
    move.controllerRequest.hasParams = 0;
    move.controllerRequest.type = kMoveController;
    const Vec4 toTarget = targetEntity->transform.position - character->transform.position;
    const float distance = std::sqrt(Dot3(toTarget, toTarget));
    // A facing point on a variant A target takes precedence over a facing direction. The direction
    // is used only by a variant D follower of a character, at a speed below 0.5 and a distance
    // between 2 and 8: at speed 0.4 the square is 0.16, under the limit of 0.25, so at distance 5
    // it turns toward the target.
    if (CharacterVariantA::CastAny(targetEntity) != nullptr &&
        LocationRef::IsValid(Character::ResolveLocation(character, targetEntity->transform.position))) {
        move.hasFacingPoint = 1;
        move.facingPoint = targetEntity->transform.position;
        move.settings.intSettingB = 1;
    } else if (y && CharacterVariantD::CastAny(character) != nullptr) {
        Vec4 velocity{};
        character->GetVelocity(&velocity);
        if (Dot3(velocity, velocity) < kSlowSpeedSq && distance > kFaceDistMin && distance < kFaceDistMax) {
            move.settings.hasDirection = 1;
            move.settings.direction = Unit(toTarget);
        }
    }
    auto* running = subTask != nullptr && TaskNode::IsOfType(subTask, MoveToTask::StaticType())
                        ? static_cast<MoveToTask*>(subTask)
                        : nullptr;
    // A missing or finished move is started afresh, and a completed one leads to the wait state. A
    // move still under way is altered only when replanning is allowed; otherwise it keeps its
    // earlier destination and mode.
    if (running == nullptr || TaskNode::GetStatus(running) == kTaskFinished) {
        TaskNode::PushSubTask(this, MoveToTaskParams::kTypeId, &move);
    } else if (TaskNode::GetStatus(running) == kTaskCompleted) {
        hasDestination = 0;
        EnterWaitState();
        StateRunner::Sync(&runner);
    } else if (replan) {
        running->SetIntSettingB(move.settings.intSettingB);
        move.hasFacingPoint != 0 ? running->SetFacingPoint(move.facingPoint) : running->ClearFacingPoint();
        // Clearing matters as much as setting: without it a direction from an earlier step would
        // outlast the conditions that called for it.
        move.settings.hasDirection != 0 ? running->SetDirection(move.settings.direction)
                                        : running->ClearDirection();
        LocationRef current;
        running->GetDestination(&current);
        const Vec4 offset = LocationRef::GetPosition(current) - LocationRef::GetPosition(destination);
        // The comparison is exact, so any shift in position is passed on, while an unchanged
        // destination is not set again.
        if (Dot3(offset, offset) != 0.0f) running->SetDestination(destination, 3);
        running->SetMoveMode(mode);
        running->SetGroupStateHash(modeGroupStateHash);
    }
    return true;
}

namespace {

void MoveState::OnEntry(const void* argument) {
    TaskState::OnEntry(argument);
    TaskD828* task = Task();
    task->waitUntil = NeverStamp;
    Character* c = task->OwnerCharacter();
    if (c == nullptr) return;
    task->AimAtTarget(c, TaskD828::kAimDuration, TaskD828::kAimPriority, 1);
    // Steps at once so that the move task is requested on entry and not one update later.
    task->MoveStep(c);
}

bool MoveState::Tick() {
    TaskD828* task = Task();
    if (Character* c = task->OwnerCharacter()) task->MoveStep(c);
    return true;
}

// Undoes the scalar set by MoveStep, so a slowed or hurried pose does not carry over into waiting.
void MoveState::Exit() {
    if (Character* c = Task()->OwnerCharacter()) SetEntityPoseScalarOne(c);
}

void WaitState::OnEntry(const void* argument) {
    TaskState::OnEntry(argument);
    TaskD828* task = Task();
    // The stand lasts a random 2 to 4 seconds; IsWaitOver compares the clock with this stamp.
    task->waitUntil = TaskNode::Now(task) + RandomSpan(kWaitTimeLow, kWaitTimeHigh);
    Character* c = task->OwnerCharacter();
    if (c != nullptr) {
        Locomotion::Stop(c, TaskD828::StopBlend);
        task->AimAtTarget(c, TaskD828::kAimDuration, TaskD828::kAimPriority, 1);
    }
    task->retryCount = 0;
    task->PushFaceTask();
}

bool WaitState::Tick() {
    TaskD828* task = Task();
    const TaskNode* sub = task->subTask;
    // Pushes the face task again when the sub task is missing, of another type or ended, which
    // keeps one in place for the whole wait.
    if (sub == nullptr || !TaskNode::IsOfType(sub, Task3382::StaticType()) || TaskNode::HasEnded(sub))
        task->PushFaceTask();
    const GameTime now = TaskNode::Now(task);
    const bool x = IsClassX(task->targetEntity);
    // Only the player with the controller flag clear is aimed at on a timer, here every 1 to 2
    // seconds. Any other target is aimed at on each tick, unlike in MoveStep, where the timer
    // covers every character.
    if (x && !task->TargetControllerFlag() && now <= task->nextAimTime) return true;
    task->AimAtTarget(task->OwnerCharacter(), RandomSpan(kAimLow, kAimHigh), TaskD828::kAimPriority,
                      x ? 0 : 1);
    task->nextAimTime = now + RandomSpan(kWaitAimDelayLow, kWaitAimDelayHigh);
    return true;
}

}  // namespace
