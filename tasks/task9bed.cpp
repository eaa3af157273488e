/*
 * Runs a character through states that hand over by switching the task's runner. The probe submits
 * two sphere casts on one tick and judges them on a later one. A steep surface that stops the low
 * cast but not the high one, with a fitting marker near it, leads to the approach and then the
 * act; a rejected result leads to wandering, and wandering without a destination leads to
 * lingering. The task's spot, surfaceNormal and spotLocation carry results between states and must
 * be written before the switch. Walks and the act are subtasks, ended by their state's exit.
 */
#include "tasks/task9bed.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/core/random.h"
#include "engine/navigation/locomotion.h"
#include "engine/render/debug_draw.h"
#include "engine/spatial/surface_markers.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/timed_status.h"
#include "tasks/action_tasks.h"
#include "tasks/move_to_task.h"
#include "world/handle_and_transform.h"

namespace {

TaskTypeDescriptor g_task9BED{};
// Registration is a side effect of initialising this constant. The registry gets the sizes of both
// the task object and its record, with StateTask as the base type.
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_task9BED, "Task9BED", Task9BED::kTypeId, Task9BED::Create, sizeof(Task9BED),
                               sizeof(Task9BEDParams), StateTask::kTypeId);
    return true;
}();

constexpr Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
constexpr Vec4 kLocalForward{0.0f, 0.0f, 1.0f, 0.0f};

// Gives the unit vector with w cleared, or the fallback unchanged when the length is 0.0001 or
// less (1.0e-8 is its square). The negated comparison also sends NaN to the fallback.
Vec4 Normalised(const Vec4& v, const Vec4& fallback) {
    const float squared = Dot3(v, v);
    if (!(squared > 1.0e-8f)) return fallback;
    Vec4 n = v * (1.0f / std::sqrt(squared));
    n.w = 0.0f;
    return n;
}

// The zero w lets the result be added to a position without changing that position's w.
Vec4 ScaleEach(const Vec4& v, const Vec4& s) {
    return Vec4{v.x * s.x, v.y * s.y, v.z * s.z, 0.0f};
}

bool Resolves(const LocationRef& location) {
    return LocationRef::IsValid(location);
}

// A character with a timed status wanders only where the status covers the point or finds
// a link there.
bool MayWanderTo(const Character* c, const LocationRef& location) {
    if (c->timedStatus == nullptr) return true;
    // The || reads linked only after QueryAt has returned, so the two operands must keep their
    // order.
    bool linked = false;
    return TimedStatus::QueryAt(c->timedStatus, LocationRef::GetPosition(location), &linked, nullptr) ||
           linked;
}

// Task() casts without a check, so these states can run only under a Task9BED node. Data that has
// to outlive a state belongs on the task.
class SpotState : public TaskState {
public:
    Task9BED* Task() const { return static_cast<Task9BED*>(Node()); }
    Character* Owner() const { return Task()->OwnerCharacter(); }
    GameTime Now() const { return TaskNode::Now(Node()); }
    // A failure of the probe or the approach: say so and wander instead.
    void Wander(const char* why) {
        TaskNode::SetStatusText(Node(), why);
        Task()->EnterWanderState();
    }
};

class LingerState : public SpotState {
public:
    bool Tick() override {
        if (Now() - startTime > Task9BED::kLingerLimit) {
            TaskNode::Complete(Node());
            return false;
        }
        // The look point is renewed on each tick so that it follows a record that moves; without a
        // record it is left as it was.
        Character* c = Owner();
        if (const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(c); record != nullptr) {
            HandleAndTransform place;
            c->combat.lookPoint = record->GetPosition(&place)->transform.position;
            c->combat.hasLookPoint = 1;
        }
        return true;
    }
};

class ApproachState : public SpotState {
public:
    void OnEntry(const void* argument) override {
        SpotState::OnEntry(argument);
        Task9BED* task = Task();
        Character* c = Owner();
        // Relies on the probe having stored spot and surfaceNormal. The search is centred one
        // normal's length out from the surface.
        const Vec4 p = task->spot + task->surfaceNormal;
        Vec4 q{};
        LocationRef location;
        if (Character::FindNavPointNear(c, &q, p, Task9BED::SearchRadius, 0, Task9BED::SearchHeight)) {
            location = Character::ResolveLocation(c, q);
            if (!Resolves(location)) {
                // Second try when q itself does not resolve: the point level with q along the
                // normal, but on the line through the character. With P = (0,0,0), n = (0,0,-1)
                // and q = (3,0,5) the dot product is -5, which gives (0,0,5), straight ahead and
                // without the sideways part.
                const Vec4 P = c->transform.position;
                const Vec4& n = task->surfaceNormal;
                location = Character::ResolveLocation(c, P + n * Dot3(q - P, n));
            }
        }
        // A search that found nothing ends here too, because location then still has its default
        // value.
        if (!Resolves(location)) return Wander("no place to stand at the surface");
        task->spotLocation = location;
        MoveToTaskParams walk;
        MoveToTaskParams::Init(&walk, 0);
        walk.destination = location;
        walk.settings.moveMode = Locomotion::GetCurrentMoveMode(c);
        walk.settings.intSettingA = 1;
        TaskNode::PushSubTask(Node(), MoveToTask::kTypeId, &walk);
    }
    bool Tick() override {
        // The walk's result is not looked at: however it ended, and also when none was started,
        // the act follows.
        if (GetRunning() != nullptr) return true;
        Task()->EnterActState();
        return false;
    }
    TaskNode* GetRunning() const {
        TaskNode* sub = Node()->subTask;
        return sub != nullptr && TaskNode::IsOfType(sub, MoveToTask::StaticType()) && !TaskNode::HasEnded(sub)
                   ? sub
                   : nullptr;
    }
    void Exit() override { TaskNode::EndSubTask(Node()); }
};

class ActState : public SpotState {
public:
    void OnEntry(const void* argument) override {
        SpotState::OnEntry(argument);
        Task9BED* task = Task();
        TaskFC99Params act;
        TaskFC99Params::Init(&act);
        act.target = LocationRef::GetPosition(task->spotLocation);
        // The spot's four floats travel as raw bits in two fields, x and y in requestKey, z and w
        // in requestValue. The assert keeps their combined size equal to a Vec4.
        static_assert(sizeof(act.requestKey) + sizeof(act.requestValue) == sizeof(Vec4));
        std::memcpy(&act.requestKey, &task->spot.x, sizeof(act.requestKey));
        std::memcpy(&act.requestValue, &task->spot.z, sizeof(act.requestValue));
        // The normal points out of the surface, so its negative turns the character toward it.
        // requestVector carries the quaternion's four components, not a direction.
        const Quat facing = Quat::FromForward(task->surfaceNormal * -1.0f);
        act.requestVector = Vec4{facing.x, facing.y, facing.z, facing.w};
        act.actionKind = 64;
        // Clears bits 2 and 3 and leaves the other options as Init set them, so 0x0f would become
        // 0x03.
        act.options &= static_cast<uint8_t>(~0x0cu);
        act.requestByte = 1;
        TaskNode::PushSubTask(Node(), TaskFC99::kTypeId, &act);
    }
    bool Tick() override {
        // A missing subtask, or one of another type, counts as finished, so the state cannot wait
        // for an act that is not there.
        const TaskNode* sub = Node()->subTask;
        if (sub != nullptr && TaskNode::IsOfType(sub, TaskFC99::StaticType()) && (sub->status & 0x2u) == 0)
            return true;
        // The time is kept on the character's variant because it has to outlast this task;
        // EnterInitialState reads it the next time.
        if (CharacterVariantA* variant = CharacterVariantA::CastAny(Owner())) variant->lastActTime = Now();
        TaskNode::Complete(Node());
        return false;
    }
    void Exit() override { TaskNode::EndSubTask(Node()); }
};

class WanderState : public SpotState {
public:
    void OnEntry(const void* argument) override {
        SpotState::OnEntry(argument);
        const Character* c = Owner();
        // Taken on entry, before a walk moves the character away.
        home = Character::ResolveLocation(c, c->transform.position);
        legStarted = 0;
        done = 0;
    }
    bool Tick() override {
        const TaskNode* sub = Node()->subTask;
        if (sub != nullptr && TaskNode::IsOfType(sub, MoveToTask::StaticType())) {
            const uint32_t status = TaskNode::GetStatus(sub);
            if (status <= kTaskRunning) return true;
            if (status == kTaskFinished) {
                if (legStarted != 0)
                    done = 1;
                else
                    legStarted = 1;
            }
        }
        if (done != 0) {
            TaskNode::Complete(Node());
            return false;
        }
        MoveToTaskParams walk;
        MoveToTaskParams::Init(&walk, 0);
        walk.settings.moveMode = 2;
        if (legStarted != 0) {
            walk.destination = home;
            done = 1;
        } else {
            // Without a destination the task lingers instead of ending at once.
            LocationRef away;
            if (!Task9BED::FindWanderDestination(Owner(), &away)) {
                Task()->EnterLingerState();
                return false;
            }
            walk.destination = away;
            legStarted = 1;
        }
        TaskNode::PushSubTask(Node(), MoveToTask::kTypeId, &walk);
        return true;
    }
    void Exit() override { TaskNode::EndSubTask(Node()); }

    uint8_t legStarted = 0;
    uint8_t done = 0;
    LocationRef home;
};

class ProbeState : public SpotState {
public:
    // The query is set up and released with the state, so leaving the probe while casts are
    // pending still destroys it.
    ProbeState() { ShapeQuery::Init(&query); }
    ~ProbeState() override { ShapeQuery::Destroy(&query); }
    bool Tick() override;
    void Begin(const Character* c);
    // The casts run between two updates: what one update began the next one reads.
    bool Collect();
    // A negative hitFraction means the cast met nothing. Until Collect has set finished, neither
    // cast counts as a hit.
    bool HasHit(int32_t cast) const { return finished != 0 && cast < 2 && probes[cast].hitFraction >= 0.0f; }

    ShapeQuery query{};
    CameraProbe probes[2]{};
    QueryExclusions filters[2]{};
    uint8_t finished = 0;
};

void ProbeState::Begin(const Character* c) {
    Task9BED* task = Task();
    const Vec4 P = c->transform.position;
    Vec4 L = LocationRef::GetPosition(task->params.location);
    if (CharacterVariantA* variant = CharacterVariantA::CastAny(const_cast<Character*>(c));
        variant != nullptr && task->params.updateLinkedTarget != 0)
        CharacterVariantA::UpdateLinkedTarget(variant, task->params.location);
    const Vec4 start{P.x, P.y + Task9BED::ProbeLift, P.z, 1.0f};
    // Keeps the aim between 0.5 and 2.5 above the character's own height, so a far higher or lower
    // place does not tilt the casts steeply. For a character at height 10, a place at 14 is aimed
    // at as 12.5 and one at 8 as 10.5.
    L.y = std::clamp(L.y, P.y + Task9BED::ProbeLift, P.y + Task9BED::ProbeLift + 2.0f);
    // Both ends of the second cast are raised by the same 1.0, so the two run parallel and differ
    // only in height.
    const Vec4 lifts[2] = {Vec4{}, Vec4{0.0f, Task9BED::SecondLift, 0.0f, 0.0f}};
    for (int32_t i = 0; i < 2; ++i) {
        probes[i] = CameraProbe{};
        probes[i].start = start + lifts[i];
        probes[i].segment = (L + lifts[i]) - probes[i].start;
        probes[i].segment.w = 0.0f;
        probes[i].radius = Task9BED::ProbeRadius;
        QueryExclusions::Init(&filters[i], Task9BED::kFilterWords[i][0], Task9BED::kFilterWords[i][1]);
    }
    // The batch is given the addresses of probes and filters. Both are members, so they stay in
    // place until a later tick collects the results.
    ShapeQuery::SubmitSphereBatch(&query, probes, &filters[0], 2);
    finished = 0;
}

bool ProbeState::Collect() {
    // False means that no batch is pending, as on the first tick, and makes Tick begin one. The
    // Reset below ends the batch just read.
    if (!ShapeQuery::IsBusy(&query)) return false;
    for (int32_t i = 0; i < 2; ++i) SphereCastBatch(&probes[i], &filters[i], 1);
    ShapeQuery::Reset(&query);
    finished = 1;
    return true;
}

bool ProbeState::Tick() {
    Task9BED* task = Task();
    Character* c = Owner();
    if (!Collect()) {
        Begin(c);
        if (Now() - task->startTime > Task9BED::kProbeGiveUp) {
            Wander("the probe found nothing in time");
            return false;
        }
        return true;
    }
    // The low cast must hit and the high one must pass, which leaves surfaces that reach the first
    // height but not the one 1.0 above it.
    if (!HasHit(0)) {
        Wander("nothing between the character and the place");
        return false;
    }
    if (HasHit(1)) {
        Wander("the surface is too high");
        return false;
    }
    const Vec4 n = probes[0].hitNormal;
    // The dot product with up is the normal's height part. Above 0.7 the normal lies within about
    // 46 degrees of vertical; fabs rejects undersides as well as floors.
    if (std::fabs(Dot3(n, kUp)) > Task9BED::SteepLimit) {
        Wander("the surface is floor-like");
        return false;
    }
    // A hitFraction of 0.25 on a segment of length 4 puts h one unit along the cast. The place to
    // stand is then looked for 0.6 out from there along the normal.
    const Vec4 h = probes[0].start + probes[0].segment * probes[0].hitFraction;
    const LocationRef resolved = Character::ResolveLocation(c, h + ScaleEach(n, Task9BED::SpotStandoff));
    if (!Resolves(resolved)) {
        Wander("no place in front of the surface");
        return false;
    }
    // Keeps the hit's x and z but takes the height of the resolved place, so the spot lies at the
    // foot of the surface and not at cast height.
    Vec4 spot = h;
    spot.y = LocationRef::GetPosition(resolved).y;
    const SurfaceMarker* found[Task9BED::kMarkerCandidates];
    const int32_t count = SurfaceMarkers::Gather(spot, Task9BED::MarkerRadius, Task9BED::kMarkerCategory,
                                                 found, Task9BED::kMarkerCandidates);
    const uint32_t characterMask = c->GetClassMask();
    const Vec4 cast = probes[0].segment;
    for (int32_t i = 0; i < count; ++i) {
        const SurfaceMarker* m = found[i];
        if ((m->flags & (SurfaceMarker::kDisabled | SurfaceMarker::kReserved)) != 0) continue;
        if ((m->classMask & ~characterMask) == 0) continue;
        // A zero direction gives a facing of 0, which is below cos(1.0), about 0.54. A marker
        // without a direction, or with both points in one place, is therefore not chosen.
        Vec4 d{};
        if ((m->classMask & SurfaceMarker::kNoDirection) == 0) {
            Transform turn;
            Transform::InitIdentity(&turn);
            turn.rotation = m->rotation;
            d = Normalised(Transform::Rotate(&turn, m->pointB - m->pointA), Vec4{});
        }
        float facing = Dot3(d, cast);
        // A two-sided marker may point along the cast or against it.
        if (m->twoSided != 0) facing = std::fabs(facing);
        if (facing > std::cos(Task9BED::MarkerAngle)) {
            // The first marker that passes wins. Both values are stored before the switch because
            // the approach reads them on entry.
            task->spot = spot;
            task->surfaceNormal = n;
            task->EnterApproachState();
            return true;
        }
    }
    Wander("no marker faces the surface");
    return false;
}

}  // namespace

// IsInState compares descriptors by address, so the runner and its callers must share these
// objects.
const StateDescriptor Task9BED::kLingerState = MakeStateDescriptor<LingerState>("Task9BED::LingerState");
const StateDescriptor Task9BED::kApproachState =
    MakeStateDescriptor<ApproachState>("Task9BED::ApproachState");
const StateDescriptor Task9BED::kActState = MakeStateDescriptor<ActState>("Task9BED::ActState");
const StateDescriptor Task9BED::kWanderState = MakeStateDescriptor<WanderState>("Task9BED::WanderState");
const StateDescriptor Task9BED::kProbeState = MakeStateDescriptor<ProbeState>("Task9BED::ProbeState");

Task9BEDParams* Task9BEDParams::Init(Task9BEDParams* params) {
    *params = Task9BEDParams{};
    return params;
}

// A null record leaves the defaults in place, including an unset location.
Task9BED::Task9BED(const Task9BEDParams* record) : StateTask(kTypeId) {
    if (record != nullptr) params = *record;
}

TaskNode* Task9BED::Create(const void* params, void* memory) {
    return CreateTaskNode<Task9BED, Task9BEDParams>(params, memory);
}

const TaskTypeDescriptor* Task9BED::StaticType() {
    return TaskTypeRegistry::Built(&g_task9BED);
}

Character* Task9BED::OwnerCharacter() const {
    return Character::Cast(TaskNode::ResolveOwner(this));
}

// ApproachState and ActState add no fields to SpotState, just like LingerState, whose size
// therefore covers them. A state that gains fields has to be listed here.
size_t Task9BED::GetStateBlockSize() const {
    return std::max({sizeof(ProbeState), sizeof(WanderState), sizeof(LingerState)});
}

void Task9BED::EnterInitialState() {
    const CharacterVariantA* variant = CharacterVariantA::CastAny(OwnerCharacter());
    if (variant == nullptr || TaskNode::Now(this) - variant->lastActTime > kLingerLimit)
        EnterLingerState();
    else
        EnterProbeState();
}

// The states use the owner without checking it, so nothing may tick once it is gone.
void Task9BED::Update() {
    if (OwnerCharacter() == nullptr) return;
    StateTask::Update();
}

// The cooldown is set whether the character acted or only wandered: ending at 2000 units allows
// the next run from 2900. The subtask ends before the runner stops.
void Task9BED::OnEnd() {
    TaskNode::EndSubTask(this);
    if (CharacterVariantA* variant = CharacterVariantA::CastAny(OwnerCharacter()))
        variant->nextRunTime = TaskNode::Now(this) + kCooldown;
    StopRunner();
    StateTask::OnEnd();
}

// Tries up to three random directions at distance 4 and takes the first that resolves and that the
// timed status allows. On failure out is left untouched.
bool Task9BED::FindWanderDestination(const Character* c, LocationRef* out) {
    const Vec4 P = c->transform.position;
    for (int32_t attempt = 0; attempt < kWanderAttempts; ++attempt) {
        Vec4 forward = Transform::Rotate(&c->transform, kLocalForward);
        // Flattened before it is normalised, so a tilted character still gets the full distance;
        // one that faces straight up falls back to +z.
        forward.y = 0.0f;
        forward = Normalised(forward, kLocalForward);
        // Maps 0..1 to a half turn either way: 0.75 gives 0.5 * pi, a quarter turn, which takes a
        // forward of (0,0,1) to (1,0,0).
        const float angle = (RandomFloat01() * 2.0f - 1.0f) * WanderAngleRange;
        const float cs = std::cos(angle), sn = std::sin(angle);
        const Vec4 dir{forward.x * cs + forward.z * sn, 0.0f, -forward.x * sn + forward.z * cs, 0.0f};
        const LocationRef location = Character::ResolveLocation(c, P + ScaleEach(dir, WanderDistance));
        if (Resolves(location) && MayWanderTo(c, location)) {
            *out = location;
            return true;
        }
    }
    return false;
}

void Task9BED::EnterLingerState() {
    StateRunner::SwitchTo(&runner, &kLingerState);
}
void Task9BED::EnterApproachState() {
    StateRunner::SwitchTo(&runner, &kApproachState);
}
void Task9BED::EnterActState() {
    StateRunner::SwitchTo(&runner, &kActState);
}
void Task9BED::EnterWanderState() {
    StateRunner::SwitchTo(&runner, &kWanderState);
}
void Task9BED::EnterProbeState() {
    StateRunner::SwitchTo(&runner, &kProbeState);
}

void Task9BED::DebugDraw() const {
    // spotLocation is filled in by the approach, so nothing is drawn while the probe is still
    // looking.
    if (!LocationRef::IsValid(spotLocation)) return;
    DebugDraw::Sphere(spot, kDebugSpotRadius, kDebugColourYellow);
    DebugDraw::Line(spot, spot + surfaceNormal, kDebugColourBlue);
}
