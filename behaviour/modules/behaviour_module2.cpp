#include "behaviour/modules/behaviour_module2.h"

#include <algorithm>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module48.h"
#include "behaviour/modules/module_steps.h"
#include "behaviour/modules/variant_e_steps.h"
#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/pose_values.h"
#include "character/variants/character_variants.h"
#include "components/character_component22.h"
#include "engine/core/random.h"
#include "engine/core/timing_scope.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/spatial/intercept.h"
#include "engine/tasks/task_node.h"
#include "engine/world/world.h"
#include "engine/world/world_queries.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"

std::atomic<GameTime> BehaviourModule2::nextAttemptTime{BehaviourModule2::kUnsetAttempt};

namespace {

constexpr uint64_t kMoveParamsType = HashName64("close approach move", 19);
constexpr Vec4 kForward{0.0f, 0.0f, 1.0f, 0.0f};

GameTime Seconds(int64_t s) {
    return SecondsToWorldTime(s);
}

float PoseValue(const Character* character) {
    float pose = 0.0f;
    return GetEntityPoseScalar(character, &pose) ? pose : 0.0f;
}

class CloseMoveStateObject : public ModuleSteps::ModuleState<BehaviourModule2> {
public:
    void Enter(const void* /*argument*/) override { TheModule()->MoveEnter(); }
    bool Tick() override { return TheModule()->MoveTick(); }
    void Exit() override {
        if (Owner() != nullptr) ModuleSteps::CancelTask(Owner());
    }
    bool IsIdle() const override { return true; }
};

class CloseActionStateObject : public ModuleSteps::ModuleState<BehaviourModule2> {
public:
    void Enter(const void* /*argument*/) override { TheModule()->AimComponent(); }
    bool Tick() override {
        goOn = TheModule()->ActionTick();
        return goOn;
    }
    void Exit() override { TheModule()->ActionExit(); }
    bool IsIdle() const override { return goOn; }
    bool goOn = true;
};

}  // namespace

const StateDescriptor BehaviourModule2::kMoveState = MakeStateDescriptor<CloseMoveStateObject>("move");
const StateDescriptor BehaviourModule2::kActionState = MakeStateDescriptor<CloseActionStateObject>("act");

size_t BehaviourModule2::GetLargestStateSize() const {
    return std::max(sizeof(CloseMoveStateObject), sizeof(CloseActionStateObject));
}

bool BehaviourModule2::IsIn(const StateDescriptor* state) const {
    return ModuleSteps::IsInState(runner, state);
}

void BehaviourModule2::EnterMoveState() {
    StateRunner::SwitchTo(&runner, &kMoveState);
}
void BehaviourModule2::EnterActionState() {
    StateRunner::SwitchTo(&runner, &kActionState);
}

// ---- activation, continuation, end ----

bool BehaviourModule2::CanActivate(Character* character, uint64_t* /*outValue*/) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr || e->GetCurrentItem() != nullptr ||
        (e->activityFlags & CharacterVariantE::kRecentlyActed) == 0)
        return false;
    if (CharacterVariantE::GetRequiredEntry(e)->retreatGate != 0 && Character::IsStatusFlag3Set(e))
        return false;
    GameTime next = nextAttemptTime.load();
    // The never stamp lies far in the past, so it is told by its value, not by the clock.
    if (next == kNeverAttempt) return false;
    const GameTime now = VariantESteps::Now(this);
    if (now < next) {
        if (next - now <= Seconds(kStaleRetrySeconds)) return false;
        // Stale: cleared, unless another character changed it meanwhile.
        nextAttemptTime.compare_exchange_strong(next, kUnsetAttempt);
    }
    return PoseValue(e) <= 0.0f && CharacterVariantE::IsCloseApproach(e, 0);
}

void BehaviourModule2::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return;
    if (e->activityMode != kActivityMode) Character::SetActivityMode(e, kActivityMode, -1);
    if (e->behaviourState != nullptr) e->behaviourState->flags |= BehaviourStateRecord::kModuleRan;
    moduleFlags &= static_cast<uint8_t>(~kStopRequested);
    nextAttemptTime.store(kNeverAttempt);
    e->GetTargetPointValue(&targetPoint);
    if (CharacterVariantE::GetRequiredEntry(e)->approachByte != 0)
        EnterMoveState();
    else
        EnterActionState();
}

bool BehaviourModule2::Update(Character* character) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return false;
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(e);
    if (record == nullptr) return false;
    if (!IsIn(&kActionState) && !VariantESteps::IsRecordActive(record)) return false;
    const CharacterComponent22* actions = VariantESteps::GetActionComponent(e);
    if ((moduleFlags & kStopRequested) != 0 || (actions != nullptr && actions->IsBusy())) return false;
    if (CharacterVariantE::IsCloseApproach(e, 0))
        Character::GetLocalTargetWorldPoint(e, &targetPoint, targetPoint);
    return IsIdle(this);
}

void BehaviourModule2::End(Character* character) {
    if (CharacterVariantE::Cast(character) == nullptr) return;
    const float r = RandomFloat01();
    nextAttemptTime.store(VariantESteps::Now(this) + SecondsToClockTicks(r * kRetrySpanA + kRetryBaseB));
    Handle16::Release(&targetHandle);
}

uint64_t BehaviourModule2::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                           const char* /*second*/) {
    RequestStop();
    return 0;
}

// ---- the move and the action ----

void BehaviourModule2::MoveEnter() {
    Character* character = VariantESteps::Owner(this);
    if (character == nullptr) return;
    Vec4 aimAt;
    character->GetTargetPointValue(&aimAt);
    const Vec4 facing = VariantESteps::LocalOffsetTo(character, aimAt);
    if (!Character::IsLinkReady(character)) {
        Task5E3EParams turn;
        Task5E3EParams::Init(&turn);
        turn.mode = Task5E3EParams::kTurnToPoint;
        turn.point = facing;
        ModuleSteps::PushTask(character, Task5E3EParams::kTypeId, turn);
        return;
    }
    Vec4 destination;
    {
        const TimingScope timing(kName);
        Vec4 motion;
        character->GetMotionVector(&motion);
        Transform world;
        Transform::GetWorld(&character->transform, &world);
        const Vec4 along = Length3(motion) < kSmallMotion ? Transform::Rotate(&world, kForward)
                                                          : Transform::Rotate(&world, motion);
        const Vec4 probe = VariantESteps::NormaliseOrZero(along) * kProbeLength;
        if (RunStraightQuery(LocationRef::At(world.position), probe, 0, &destination) ==
            NavRayQueries::kNoStartNode) {
            Transform probeTransform;
            destination = character->GetProbeTransform(&probeTransform)->position;
        }
    }
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params, kMoveParamsType);
    params.destination = LocationRef::At(destination);
    params.settings.moveMode = character->movementMode;
    params.facingPoint = facing;
    params.hasFacingPoint = 1;
    ModuleSteps::PushTask(character, MoveToTaskParams::kTypeId, params);
}

bool BehaviourModule2::MoveTick() {
    Character* character = VariantESteps::Owner(this);
    if (character == nullptr) return false;
    TaskNode* task = ModuleSteps::CurrentTask(character);
    if (task == nullptr || !ModuleSteps::IsRunning(task)) {
        EnterActionState();
        return true;
    }
    if (!TaskNode::IsOfType(task, MoveToTask::StaticType())) return true;
    auto* move = static_cast<MoveToTask*>(task);
    const Vec4 goal = LocationRef::GetPosition(move->params.destination);
    if (Distance3(goal, VariantESteps::WorldPosition(character)) > kFacingDistance) {
        Vec4 aimAt;
        character->GetTargetPointValue(&aimAt);
        move->SetDirection(VariantESteps::LocalOffsetTo(character, aimAt));
    }
    return true;
}

void BehaviourModule2::ActionExit() {
    Handle16::Release(&targetHandle);
}

bool BehaviourModule2::ActionTick() {
    const CharacterComponent22* actions = VariantESteps::GetActionComponent(owner);
    return actions != nullptr && actions->IsActionPending();
}

void BehaviourModule2::AimComponent() {
    Character* character = VariantESteps::Owner(this);
    CharacterComponent22* actions = VariantESteps::GetActionComponent(character);
    if (actions == nullptr) return;
    actions->Aim(VariantESteps::NormaliseOrZero(targetPoint - VariantESteps::WorldPosition(character)));
}

// ---- the component's questions ----

Vec4* BehaviourModule2::PredictAimPoint(Vec4* out, const KnowledgeEntryBase* record) const {
    *out = VariantESteps::RecordPosition(record);
    GameTime stamp = 0;
    record->GetNewestStamp(&stamp);
    if (record->GetClock()->now - stamp >= Seconds(kOldRecordSeconds)) return out;
    CharacterVariantE* e = VariantESteps::Owner(this);
    if (e == nullptr) return out;
    Vec4 motion;
    record->GetMotion(&motion);
    const Vec4 velocity = motion * (1.0f / kVelocityDivisor);
    const float speed = CharacterVariantE::GetRequiredEntry(e)->projectileSpeed;
    const int32_t refinements = e->GetLaunchRefinements(1);
    *out = SolveIntercept(*out, velocity, VariantESteps::WorldPosition(e), refinements, speed);
    return out;
}

bool BehaviourModule2::IsSegmentBlocked(const Vec4& start, const Vec4& end, int32_t extra) const {
    const CharacterVariantE* e = VariantESteps::Owner(this);
    if (e == nullptr) return false;
    Vec4 origin = start + kOriginVector * e->GetAimOriginScale(end, extra);
    const Vec4 d = VariantESteps::NormaliseOrZero(end - origin);
    origin = origin + Vec4{d.x * kRadiusVector.x, d.y * kRadiusVector.y, d.z * kRadiusVector.z, 0.0f};
    const Vec4 segment = end - origin;
    const float lengthSquared = Dot3(segment, segment);
    const float radius = kRadiusVector.x;
    bool blocked = false;
    ModuleSteps::WalkCharacters([&](Character* other) {
        if (other == e || other->IsActBlocked() || TeamRelations::Test(e->team, other->team)) return true;
        Vec4 body;
        const Vec4 p = *other->GetProbePosition(&body) - origin;
        float distance = Length3(p);
        if (Length3(segment) >= kShortSegment) {
            const float t =
                std::clamp(Dot3(p, segment) / lengthSquared, 0.0f, BehaviourModule48::kRequestValue);
            distance = Length3(p - segment * t);
        }
        blocked = distance < radius;
        return !blocked;
    });
    return blocked;
}

// Filed under its slot, so a variant-E character whose type lists slot 2 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule2>(2);
