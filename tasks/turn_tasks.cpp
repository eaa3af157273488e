// The turning tasks: Task5E3E turns toward a target, Task3382 faces a direction on the spot by
// pushing Task5E3E toward a point at the side of it.

#include <cmath>

#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/class/pose_values.h"
#include "components/character_component0.h"
#include "engine/navigation/locomotion.h"
#include "targeting/look/target_request.h"
#include "tasks/action_tasks.h"
#include "tasks/character_reads.h"
#include "tasks/controller_slots.h"
#include "tasks/task8888.h"

namespace {

TaskTypeDescriptor g_task5E3E{};
TaskTypeDescriptor g_task3382{};
// Registration runs during static initialisation; the flag is just its carrier. The descriptors
// are defined above it, so they are initialised first. Task3382 is registered under StateTask
// because it runs its work through states.
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_task5E3E, "Task5E3E", Task5E3E::kTypeId, &Task5E3E::Create,
                               sizeof(Task5E3E), sizeof(Task5E3EParams), kTaskNodeTypeId);
    TaskTypeRegistry::Register(&g_task3382, "Task3382", Task3382::kTypeId, &Task3382::Create,
                               sizeof(Task3382), sizeof(Task3382Params), StateTask::kTypeId);
    return true;
}();

// Serves two purposes: the character's local forward axis in TryTurn, and the answer of Flat for a
// vector without a usable level part.
constexpr Vec4 kDefaultForward{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kUpAxis{0.0f, 1.0f, 0.0f, 0.0f};
// Compared with squared lengths, so it stands for a length of 0.001.
constexpr float kSmallSquared = 1.0e-6f;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;
// Bit 0 of the character's target request flags: the look counts as satisfied.
constexpr uint8_t kTargetSatisfied = 0x01;

// May be null, and callers must check. The states and Task5E3E then do nothing, while Task3382
// ends itself at its start.
Character* OwnerOf(const TaskNode* node) {
    return CastToCharacter(TaskNode::ResolveOwner(node));
}

// Drops the height and scales to unit length: (3, 5, 4) has a level square of 25 and becomes (0.6,
// 0, 0.8). A vertical or tiny vector gives the default forward instead of a division by nearly
// zero. The negated test also catches NaN.
Vec4 Flat(const Vec4& v) {
    Vec4 flat{v.x, 0.0f, v.z, 0.0f};
    const float squared = Dot3(flat, flat);
    if (!(squared > kSmallSquared)) return kDefaultForward;
    return flat * (1.0f / std::sqrt(squared));
}

// An all-zero direction in the params means that none was given. The w component is ignored.
bool IsSet(const Vec4& v) {
    return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f;
}

// v rotated about the unit axis by the angle (radians).
Vec4 RotateAboutAxis(const Vec4& v, const Vec4& axis, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const Vec4 cross = Cross3(axis, v);
    const float along = Dot3(axis, v) * (1.0f - c);
    return Vec4{v.x * c + cross.x * s + axis.x * along, v.y * c + cross.y * s + axis.y * along,
                v.z * c + cross.z * s + axis.z * along, 0.0f};
}

// Task3382's states: waiting until its recheck delay has passed, and turning by a sub-task.
class FaceWaitState : public TaskState {
public:
    // The delay is measured from the start of the task, not from entering this state. Once it has
    // passed, a turn is tried at every tick, also right after coming back from one. TryTurn
    // switches the state itself, so its result is not needed.
    bool Tick() override {
        auto* node = static_cast<Task3382*>(Node());
        if (TaskNode::Now(node) - node->startTime >= node->params.recheckDelay)
            Task3382::TryTurn(node, false);
        return true;
    }
};

// Works in three stages kept in flags: bring the movement to a stop, push the turn, then wait for
// it to end. The stages can follow each other within one tick.
class FaceTurnState : public TaskState {
public:
    static constexpr uint8_t kStopped = 0x01;
    static constexpr uint8_t kPushed = 0x02;

    // The argument is the world point handed over by EnterTurnState and is copied here. Clearing
    // the flags makes each turn start again with the stop.
    void OnEntry(const void* argument) override {
        ShowName();
        if (argument != nullptr) point = *static_cast<const Vec4*>(argument);
        flags = 0;
    }
    bool Tick() override {
        auto* node = static_cast<Task3382*>(Node());
        Character* character = OwnerOf(node);
        if (character == nullptr) return true;
        if ((flags & kStopped) == 0) {
            // The stop is requested again at each tick for as long as this holds; pushing the turn
            // has to wait until then.
            if (Locomotion::IsUnblocked(EntityOf(character))) {
                Locomotion::Stop(EntityOf(character), Task3382::StopBlend);
                return true;
            }
            flags |= kStopped;
        }
        if ((flags & kPushed) == 0) {
            Task5E3EParams turn;
            Task5E3EParams::Init(&turn);
            turn.mode = Task5E3EParams::kTurnToPoint;
            const Transform& frame = EntityOf(character)->transform;
            // The turn task reads its point in the character's frame and rotates it back to the
            // world, so the world offset is turned the other way here. With w = 0 it is an offset,
            // not a position.
            turn.point = Transform::InverseRotate(&frame, point - frame.position);
            turn.point.w = 0.0f;
            TaskNode::PushSubTask(node, Task5E3E::kTypeId, &turn);
            SetEntityPoseScalar(EntityOf(character), Task3382::TurnPoseScalar);
            flags |= kPushed;
        }
        const TaskNode* sub = node->subTask;
        // A missing sub-task, an ended one or one of another type all lead on to the wait state,
        // so a turn that could not be pushed does not leave the task stuck here.
        if (sub != nullptr && TaskNode::IsOfType(sub, Task5E3E::StaticType()) && !TaskNode::HasEnded(sub))
            return true;
        TaskNode::EndSubTask(node);
        node->EnterWaitState();
        return true;
    }
    // Sets the factor to one even if the turn was not pushed yet, so leaving at any stage gives
    // the same state.
    void Exit() override {
        if (Character* character = OwnerOf(Node())) SetEntityPoseScalarOne(EntityOf(character));
    }

    Vec4 point{};
    uint8_t flags = 0;
};

const StateDescriptor kFaceWait = MakeStateDescriptor<FaceWaitState>("Task3382::WaitState");
const StateDescriptor kFaceTurn = MakeStateDescriptor<FaceTurnState>("Task3382::TurnState");

}  // namespace

// ---- Task5E3E ----

Task5E3E::Task5E3E(const Task5E3EParams* record) {
    TaskNode::Construct(this, kTypeId);
    // Defaults go in first, so a null record still leaves a usable task.
    Task5E3EParams::Init(&params);
    if (record != nullptr) params = *record;
}

Task5E3E::~Task5E3E() {
    TaskNode::Destroy(this);
}

TaskNode* Task5E3E::Create(const void* params, void* memory) {
    return CreateTaskNode<Task5E3E, Task5E3EParams>(params, memory);
}

const TaskTypeDescriptor* Task5E3E::StaticType() {
    return TaskTypeRegistry::Built(&g_task5E3E);
}

// On failure the status tells why, and the caller uses it as the task's result; the point must not
// be used then. A mode other than the two known ones fails as well.
bool Task5E3E::ResolveTarget(uint64_t* outStatus, const Character* character, const Task5E3EParams& params,
                             Vec4* outPoint) {
    if (params.mode == Task5E3EParams::kTurnToPoint) {
        *outPoint = params.point;
    } else if (params.mode == Task5E3EParams::kTurnToEntity) {
        const WorldEntity* target = params.target.Resolve();
        if (target == nullptr) {
            *outStatus = kTurnTargetGone;
            return false;
        }
        const Transform& frame = EntityOf(character)->transform;
        *outPoint = Transform::Rotate(&frame, target->transform.position - frame.position);
    } else {
        *outStatus = kTurnBadMode;
        return false;
    }
    *outStatus = kTurnResolved;
    // A separate output, so that the blend does not write into the vector it is reading.
    Vec4 blended;
    ControllerSlots::BlendNearOwner(&blended, *outPoint);
    *outPoint = blended;
    return true;
}

// Works from params alone, without a running task. A target that cannot be resolved counts as not
// faced, and the reason is dropped. The offset is flattened, so a difference in height does not
// matter.
bool Task5E3E::IsFacingTarget(const Character* character, const Task5E3EParams& params) {
    uint64_t status = 0;
    Vec4 target;
    if (!ResolveTarget(&status, character, params, &target)) return false;
    const Vec4 offset = Flat(Transform::Rotate(&EntityOf(character)->transform, target));
    Locomotion::FacingQuery query;
    Quat::FromDirection(&query.rotation, offset, kUpAxis, Quat::kAboutUp);
    query.level = Entity::QueryStateLevel(EntityOf(character));
    return Locomotion::IsFacingRotation(EntityOf(character), query);
}

// Adds the flag to the default action record rather than replacing its flags. Used for the first
// action as well as for later ones from Update.
void Task5E3E::PushAction(Task5E3E* node) {
    Task8888Params action;
    Task8888Params::Init(&action);
    action.flags |= Task8888Params::kActAtOnce;
    TaskNode::PushSubTask(node, Task8888::kTypeId, &action);
}

void Task5E3E::OnStart() {
    TaskNode::OnStart();
    Character* character = OwnerOf(this);
    if (character == nullptr) return;
    uint64_t status = 0;
    Vec4 resolved;
    if (!ResolveTarget(&status, character, params, &resolved)) {
        TaskNode::Finish(this, status);
        return;
    }
    // The point is in the character's frame, whose origin is its reference position.
    WorldEntity* entity = EntityOf(character);
    Locomotion::TurnTo(entity, Flat(Transform::Rotate(&entity->transform, resolved)), 0);
    // Checked right after the turn request: if it left the entity neither flagged nor busy, there
    // is nothing to wait for. Returning here also keeps the action from starting for a turn that
    // is not needed.
    if (!Entity::QueryStateFlagE(entity) && !Entity::IsBusy(entity, 0)) {
        TaskNode::Complete(this);
        return;
    }
    if (params.runAction != 0) PushAction(this);
}

void Task5E3E::Update() {
    Character* character = OwnerOf(this);
    if (character == nullptr) return;
    const bool flagged = Entity::QueryStateFlagE(EntityOf(character));
    const bool busy = Entity::IsBusy(EntityOf(character), 0);
    // The time limit keeps a turn that does not settle from holding the task forever. Both exits
    // complete the task, so a caller cannot tell a timeout from a finished turn.
    if ((!flagged && !busy) || Locomotion::GetStateTime(EntityOf(character)) > kTurnLimit) {
        TaskNode::Complete(this);
        return;
    }
    // Without runAction an action can still start, once the entity's turn action flag is set.
    if (params.runAction == 0 && !Entity::QueryTurnActionFlag(EntityOf(character))) return;
    // Replaces an action that ended as finished. One that is running or completed stays as it is.
    if (subTask == nullptr || TaskNode::GetStatus(subTask) == kTaskFinished) PushAction(this);
}

void Task5E3E::OnEnd() {
    TaskNode::OnEnd();
    // The action belongs to the turn and must not run on after it.
    TaskNode::EndSubTask(this);
}

// ---- Task3382 ----

Task3382Params* Task3382Params::Init(Task3382Params* params) {
    *params = Task3382Params{};
    return params;
}

Task3382::Task3382(const Task3382Params* record) : StateTask(kTypeId) {
    Task3382Params::Init(&params);
    if (record != nullptr) params = *record;
}

TaskNode* Task3382::Create(const void* params, void* memory) {
    return CreateTaskNode<Task3382, Task3382Params>(params, memory);
}

const TaskTypeDescriptor* Task3382::StaticType() {
    return TaskTypeRegistry::Built(&g_task3382);
}

// One block holds whichever state is active, so this must be the size of the larger one. The turn
// state adds a point and flags to the common base; a bigger new state would have to be counted
// here.
size_t Task3382::GetStateBlockSize() const {
    return sizeof(FaceTurnState);
}

void Task3382::StartRunner() {
    // Size of the largest argument passed to a state, which is the turn point.
    StartRunnerWith(sizeof(Vec4));
}

void Task3382::EnterWaitState() {
    StateRunner::SwitchTo(&runner, &kFaceWait);
}

void Task3382::EnterTurnState(const Vec4& point) {
    // The point is passed with its size, which must not exceed the size given in StartRunner.
    StateRunner::SwitchTo(&runner, &kFaceTurn, &point, sizeof(point));
}

void Task3382::OnStart() {
    TaskNode::OnStart();
    Character* character = OwnerOf(this);
    if (character == nullptr) {
        TaskNode::Finish(this, kFaceNoOwner);
        return;
    }
    // Must come before the attempts to turn, since TryTurn switches the runner's state. Without an
    // owner the runner is not started.
    StartRunner();
    ControllerRequest request;
    request.type = kFaceController;
    // Remembers the outcome of the activation; OnEnd hands it back when resetting the slot.
    slotActive = static_cast<uint8_t>(ActivateControllerSlot(character, 2, request, StopBlend));
    Locomotion::Stop(EntityOf(character), StopBlend);
    bool turned = false;
    // An urgent direction is tried at once, whatever the recheck delay. Without one, an immediate
    // attempt is made only if there is no delay; otherwise the wait state makes it later.
    if (IsSet(params.urgentDirection)) {
        turned = TryTurn(this, true);
    } else if (!(params.recheckDelay > ZeroTimeSpan)) {
        turned = TryTurn(this, false);
    }
    // Ensures that the runner has a state to enter before Sync, whether or not a turn was
    // possible.
    if (!turned) EnterWaitState();
    StateRunner::Sync(&runner);
    TargetRequestOf(character)->flags |= kTargetSatisfied;
}

void Task3382::OnEnd() {
    TaskNode::OnEnd();
    // Done before the owner check, so the states are stopped even when the owner is gone.
    StopRunner();  // a turn state's exit puts the pose factor back
    Character* character = OwnerOf(this);
    if (character == nullptr) return;
    TargetRequest* request = TargetRequestOf(character);
    request->flags = static_cast<uint8_t>(request->flags & ~kTargetSatisfied);
    ResetOwnControllerSlot(character, 2, &slotActive);
}

// Picks a direction in order of rank: the urgent one if asked for, then the face direction, then
// the stored look target. Returns false, with the state unchanged, if there is nothing to face,
// the angle is within the threshold or the motion component is busy. On true the node has been
// switched to the turn state.
bool Task3382::TryTurn(Task3382* node, bool preferUrgent) {
    Character* character = OwnerOf(node);
    if (character == nullptr) return false;
    const Transform world = EntityOf(character)->transform;
    const Vec4 forward = Flat(Transform::Rotate(&world, kDefaultForward));
    const Vec4 origin = *FacingOriginOf(character, &world);
    Vec4 wanted;
    bool explicitDirection = true;
    if (preferUrgent) {
        wanted = node->params.urgentDirection;
    } else if (IsSet(node->params.faceDirection)) {
        wanted = node->params.faceDirection;
    } else {
        const TargetRequest& request = *TargetRequestOf(character);
        TargetOutput output;
        TargetRequest::CopyStored(&request, &output);
        if (request.kind == TargetKind::Idle || output.status == TargetOutput::kNothing ||
            output.status == TargetOutput::kNoPoint)
            return false;
        // Measured from the facing origin, which need not be the position in the transform.
        wanted = output.first - origin;
        // Selects the other threshold below, so a look target and a given direction can tolerate
        // different angles.
        explicitDirection = false;
    }
    const Vec4 d = Flat(wanted);
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
    // hence the clamp. At right angles the dot product is 0 and the angle 90 degrees.
    const float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, Dot3(forward, d)))) * kDegreesPerRadian;
    const float threshold = explicitDirection ? TurnThresholdExplicit : TurnThresholdTarget;
    // Written as a negation, so a NaN angle also means no turn.
    if (!(angle > threshold)) return false;
    const CharacterComponent0* motion =
        CharacterComponentTable::GetMotionComponent(ComponentTableOf(character));
    if (motion != nullptr && motion->IsBusy()) return false;
    // The sign tells the side: with forward +z and the wanted direction +x it is positive, and a
    // positive rotation about the up axis moves +z toward +x.
    const float up = Cross3(forward, d).y;
    const float side = up > 0.0f ? 1.0f : (up < 0.0f ? -1.0f : 0.0f);
    // Stops short of the wanted direction by the explicit threshold. For a direction 90 degrees to
    // the +x side, the turn is 90 minus that threshold, converted to radians.
    const float turn = (angle - TurnThresholdExplicit) * side * kRadiansPerDegree;
    // A world point one unit from the facing origin in the new direction; w = 1 marks it as a
    // position. The turn state later converts it to the character's frame.
    Vec4 point = origin + RotateAboutAxis(forward, kUpAxis, turn);
    point.w = 1.0f;
    node->EnterTurnState(point);
    return true;
}
