/*
 * Moves a character over its route network towards a destination and reserves the route pieces
 * just ahead of it. Activate loads the settings, starts the travel state and swaps the probe
 * filter; Update checks the preconditions and syncs the state runner; End cancels the task, frees
 * the reservations and restores the filter. Travel plans a path to a chosen target, while cruise
 * plans along the present route for a carrier whose occupant is absent or held by the may-act
 * gate. Both finish in AdvanceAlongPath, which feeds one move task. They share plan, current and
 * along, and hold the graph's lock for searches and reservations.
 */
#include "behaviour/modules/behaviour_module42.h"

#include <cmath>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/pose_values.h"
#include "character/variants/character_variants.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/services.h"
#include "engine/interaction/approach_transform.h"
#include "engine/navigation/point_sequence.h"
#include "engine/spatial/probe_filter.h"
#include "engine/tasks/task_node.h"
#include "engine/world/location_ref.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/routes/graph_cache.h"
#include "navigation/routes/route_graph.h"
#include "navigation/routes/route_settings.h"
#include "options/frame_state.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

namespace {

using Module = BehaviourModule42;

constexpr float kDegToRad = 0.017453292f;
constexpr float kUnit = 1.0f;
// The destination no search has set: w, z, w, w of the invalid vector.
constexpr Vec4 kUnsetDestination{kNoPosition.w, kNoPosition.z, kNoPosition.w, kNoPosition.w};

bool SameXyz(const Vec4& a, const Vec4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The frame number of the clock service; 0 before it is registered.
int64_t CurrentFrame() {
    const auto* clock = static_cast<const FrameState*>(ServiceLocator::Get(kFrameStateServiceId));
    return clock != nullptr ? static_cast<int64_t>(clock->frameCounter) : 0;
}

Module* ModuleOf(void* owner) {
    return static_cast<Module*>(owner);
}

// The raw distance along the route at a handle fraction of the plan.
float RawDistance(const RouteHandle& point, float fraction) {
    // On a reversed handle fractions count from the far end: with length 40, a fraction of 0.25 is
    // raw distance 30, against 10 on a forward one.
    const float raw = point.IsReversed() ? 1.0f - fraction : fraction;
    return raw * point.GetLength();
}

// The piece of the route's polyline at a raw distance.
int32_t IndexAt(const RouteHandle& point, float distance) {
    RouteLocation location{};
    Route::LocateDistance(point.Resolve(), &location, distance);
    return static_cast<int32_t>(location.segment);
}

// The raw distance of the route point nearest to the position.
float Project(const RouteHandle& point, const Vec4& position) {
    return Route::NearestDistance(point.Resolve(), position, nullptr, nullptr);
}

// A carrier's occupant, when the character is a carrier; *isCarrier says whether it is.
Character* OccupantOf(Character* character, bool* isCarrier) {
    const CharacterVariantB* carrier = CharacterVariantB::Cast(character);
    *isCarrier = carrier != nullptr;
    return carrier != nullptr ? CharacterVariantB::GetOccupantCharacter(carrier, 0) : nullptr;
}

// A carrier without an occupant that may act cruises.
bool CarrierCruises(Character* character, bool* isCarrier) {
    Character* occupant = OccupantOf(character, isCarrier);
    return *isCarrier && (occupant == nullptr || ModuleSteps::MayActGateHolds(occupant));
}

MoveToTask* RunningMoveTo(const Character* character) {
    return static_cast<MoveToTask*>(ModuleSteps::CurrentTaskOfType(character, MoveToTaskParams::kTypeId));
}

// A state that failed its tick reports it to the module's update, which then ends.
class TravelStateObject : public RunnerState {
public:
    bool Tick() override {
        Module* module = ModuleOf(owner);
        goOn = module->TravelTick(module->owner);
        return goOn;
    }
    bool IsIdle() const override { return goOn; }

    bool goOn = true;
};

class CruiseStateObject : public RunnerState {
public:
    void Enter(const void* /*argument*/) override {
        Module* module = ModuleOf(owner);
        module->CruiseEnter(module->owner);
    }
    bool Tick() override {
        Module* module = ModuleOf(owner);
        goOn = module->CruiseTick(module->owner, &replan);
        return goOn;
    }
    void Exit() override { SetEntityPoseScalarOne(ModuleOf(owner)->owner); }
    bool IsIdle() const override { return goOn; }

    uint8_t replan = 0;
    bool goOn = true;
};

}  // namespace

const StateDescriptor BehaviourModule42::kTravelState =
    MakeStateDescriptor<TravelStateObject>("BehaviourModule42::TravelToDestination");
const StateDescriptor BehaviourModule42::kCruiseState =
    MakeStateDescriptor<CruiseStateObject>("BehaviourModule42::Cruise");

bool IgnoreCharactersFilter(const EntityHandle& /*argument*/, const EntityHandle& candidate) {
    return Character::Cast(candidate.Resolve()) == nullptr;
}

BehaviourModule42::BehaviourModule42() : BehaviourModule(kName), destination(kNoPosition) {
    nameId = kModuleId;
    plan.Clear();
    current.Init();
    NamedRef::InitEmpty(&settings);
}

size_t BehaviourModule42::GetLargestStateSize() const {
    // CruiseStateObject adds two fields to RunnerState and TravelStateObject one, so this size
    // covers both. A state that grows beyond it has to be named here instead.
    return sizeof(CruiseStateObject);
}

RouteGraph* BehaviourModule42::GraphOf(const Character* character) {
    const BehaviourStateRecord* state = character->behaviourState;
    const uint64_t key = state != nullptr ? state->routeNetworkKey : 0;
    return key != 0 ? GetGraphCache()->GetOrBuild(key) : nullptr;
}

const RouteSettings* BehaviourModule42::GetSettings() const {
    return static_cast<const RouteSettings*>(NamedRef::Data(&settings));
}

bool BehaviourModule42::CanRun(Character* character) const {
    if (character == nullptr || ModuleSteps::MayActGateHolds(character)) return false;
    if (stopRequested != 0) return false;
    return GraphOf(character) != nullptr;
}

bool BehaviourModule42::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    return CanRun(character);
}

bool BehaviourModule42::Update(Character* character) {
    if (!CanRun(character) || !NamedRef::IsSet(&settings) || GraphOf(character) == nullptr) return false;
    // IsIdle passes on the current state's goOn, so false here means that the state's last tick
    // failed.
    if (!IsIdle(this)) return false;
    StateRunner::Sync(&runner);
    return true;
}

void BehaviourModule42::UpdateCharacterReference(BehaviourModule42* module, Character* character) {
    if (module == nullptr || character == nullptr) return;
    const BehaviourStateRecord* state = character->behaviourState;
    // A missing record or a zero key falls back to the default settings, so the reference gets a
    // usable id; Update ends the module while the reference is unset.
    const uint64_t key =
        state != nullptr && state->behaviourDataKey != 0 ? state->behaviourDataKey : kDefaultSettingsKey;
    NamedRef::Assign(&module->settings, NamedRef::InitFromId(key));
    SetEntityPoseScalarOne(character);
}

void BehaviourModule42::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    UpdateCharacterReference(this, character);
    StateRunner::SwitchTo(&runner, &kTravelState);
    ProbeFilter::SetCallback(character, &IgnoreCharactersFilter, EntityHandle{});
    ModuleSteps::SetTravelFlag(character, true);
}

void BehaviourModule42::End(Character* character) {
    SetEntityPoseScalarOne(character);
    ModuleSteps::CancelTask(character);
    if (RouteGraph* graph = GraphOf(character)) {
        // ReleaseAll changes a graph that other characters share, hence the exclusive hold. The
        // script id is the one under which ReserveAhead took the pieces.
        const RwExclusiveHold exclusive(&graph->lock);
        graph->ReleaseAll(character->scriptId);
    }
    ProbeFilter::SetCallback(character, &ProbeFilter::DefaultCallback, character->GetHandle());
    ModuleSteps::SetTravelFlag(character, false);
}

uint64_t BehaviourModule42::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    stopRequested = 1;
    return 0;
}

void BehaviourModule42::SetSpeedOverride(int32_t mode, uint64_t controller) {
    // ChooseSpeed returns these two values as they stand while the character is a cruising
    // carrier; in other cases the settings record decides.
    overrideMode = mode;
    overrideController = controller;
}

void BehaviourModule42::SetExternalTarget(const Vec4& position) {
    externalTarget = position;
    externalFrame = CurrentFrame();
}

bool BehaviourModule42::GetExternalTarget(Vec4* out) const {
    // A target set in frame 100 holds in frames 100 and 101 and is refused from frame 102 on, so
    // whoever steers this way must keep renewing it.
    if (externalFrame + 1 < CurrentFrame()) return false;
    *out = externalTarget;
    return true;
}

// Three sources in rising priority: the stored destination, redrawn when it is unset or reached;
// the position in the primary knowledge record, the character's own or else a carrier occupant's;
// and a fresh external target. The return value serves this call, while the field is what later
// calls start from.
Vec4 BehaviourModule42::ChooseDestination(Character* character, bool* urgent, Vec4* destinationField) {
    *urgent = false;
    Vec4 target = *destinationField;
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    if (record == nullptr) {
        bool isCarrier = false;
        if (Character* occupant = OccupantOf(character, &isCarrier))
            record = Character::GetPrimaryKnowledgeRecord(occupant);
    }
    // In the travel tick the field is the module's own destination. Marking it unset here means
    // that, once the record is gone, a new random point is drawn rather than an old trip resumed.
    if (record != nullptr) {
        *destinationField = kUnsetDestination;
        HandleAndTransform place;
        record->GetPosition(&place);
        target = place.transform.position;
        *urgent = record->IsUrgent();
    } else {
        const Vec4 d = destination;
        const Vec4 own = ModuleSteps::WorldPosition(character);
        RouteGraph* graph = GraphOf(character);
        if (graph != nullptr &&
            (SameXyz(d, kUnsetDestination) || DistanceSquared3(own, d) < kArriveRangeSq)) {
            const int32_t count = graph->routeCount;
            const RouteHandle& point =
                count > 0 ? graph->routes[RandomUInt() % static_cast<uint32_t>(count)] : RouteHandle::Null();
            if (!point.IsValid()) {
                LogWarning("route network %llx: the drawn route point is not usable",
                           static_cast<unsigned long long>(graph->key));
                return d;
            }
            point.PointAt(destinationField, RandomFloat01() * kPickSpread + kPickBase);
        }
        target = destination;
    }
    Vec4 external;
    if (GetExternalTarget(&external)) target = *destinationField = external;
    return target;
}

bool BehaviourModule42::Faces(const Character* character, const Vec4& target) const {
    const RouteSettings* record = GetSettings();
    Transform world;
    Transform::GetWorld(&character->transform, &world);
    const Vec4 heading = Transform::Forward(&world);
    Vec4 toward = target - world.position;
    const float length = Length3(toward);
    // A target at the character's own position has no direction, and the division below would be
    // by zero.
    if (length <= 0.0f) return false;
    toward = toward * (1.0f / length);
    const float angle = record != nullptr ? record->approachAngle : 0.0f;
    // approachAngle is the half-angle of a cone in degrees. At 60 the cosine is 0.5, so a target
    // 45 degrees off, with a dot product of about 0.707, counts as faced. Without settings the
    // angle is 0, the cosine is 1 and practically nothing passes.
    return Dot3(heading, toward) > std::cos(angle * kDegToRad);
}

int32_t BehaviourModule42::ChooseSpeed(Character* character, uint64_t* controller) {
    bool isCarrier = false;
    if (CarrierCruises(character, &isCarrier)) {
        *controller = overrideController;
        return overrideMode;
    }
    bool urgent = false;
    // ChooseDestination writes through its pointer; the scratch copy takes those writes, so asking
    // for a speed leaves the stored destination alone.
    Vec4 scratch = destination;
    const Vec4 target = ChooseDestination(character, &urgent, &scratch);
    const bool facing = Faces(character, target);
    const float distanceSq = DistanceSquared3(ModuleSteps::WorldPosition(character), target);
    const RouteSpeedEntry* entry = RouteSettings::PickSpeed(GetSettings(), distanceSq, facing);
    if (entry == nullptr) {
        LogWarning("character %llx: no speed entry passes on its route network",
                   static_cast<unsigned long long>(character->scriptId));
        return 0;
    }
    *controller = entry->controller;
    return entry->mode;
}

// The caller must hold the graph's lock exclusively. Earlier reservations are dropped first and at
// most three pieces are taken anew, so the character never keeps pieces it has left behind.
void BehaviourModule42::ReserveAhead(Character* character, RouteGraph* graph) {
    if (graph == nullptr) return;
    const uint64_t id = character->scriptId;
    graph->ReleaseAll(id);
    int32_t n = 0;
    bool onCurrent = false;
    for (int32_t i = 0; i < plan.count && n <= 2; ++i) {
        const RouteHandle& point = plan.steps[i];
        if (!onCurrent && !point.SameRoute(current)) continue;
        onCurrent = true;
        const int32_t a = IndexAt(point, RawDistance(point, plan.entryFraction[i]));
        const int32_t b = IndexAt(point, RawDistance(point, plan.exitFraction[i]));
        int32_t f = a;
        // The body runs before the test, so the entry piece is taken even when entry and exit lie
        // on the same one. Going up from 2 to 6 it takes 2, 3 and 4, then stops because n has
        // reached 3.
        do {
            graph->Reserve(point.index, f, id);
            ++n;
            f += a < b ? 1 : -1;
        } while ((f > b) != (f > a) && n < 3);
    }
    if (onCurrent || !current.IsValid()) return;
    const int32_t pieces = current.GetPointCount();
    // No plan step lies on the current route, so pieces are taken straight from it. A route of 5
    // points has pieces 0 to 3: going forward from piece 2 this takes 2 and 3 and stops at the
    // end.
    for (int32_t c = IndexAt(current, along); c >= 0 && c < pieces - 1 && n <= 2; ++n) {
        graph->Reserve(current.index, c, id);
        c += current.IsReversed() ? -1 : 1;
    }
}

bool BehaviourModule42::AdvanceAlongPath(Character* character, uint8_t* replan) {
    MoveToTask* task = RunningMoveTo(character);
    if (plan.count < 1) return false;
    int32_t foundIndex = 0;
    // Without a move task the plan is taken up at its first step. With one, the step wanted is the
    // first on a route other than the current one, or the last step if the whole plan stays on the
    // current route.
    if (task != nullptr) {
        foundIndex = plan.count - 1;
        for (int32_t i = 0; i < plan.count; ++i) {
            if (!plan.steps[i].SameRoute(current)) {
                foundIndex = i;
                break;
            }
        }
    }
    const RouteHandle found = plan.steps[foundIndex];
    if (!found.IsValid()) return false;

    Vec4 velocity{};
    character->GetVelocity(&velocity);
    const float s = std::fmax(kLookMin, Length3(velocity));
    const float look = s * kLookFactor;
    bool near = false;
    if (plan.count >= 2) {
        // Adds up the plan's length before the found step. A step from 0.2 to 0.9 of a route 10
        // long adds 7, so a look-ahead of 8 counts as near.
        float sum = 0.0f;
        for (int32_t i = 0; i < foundIndex; ++i)
            sum += std::fabs(plan.exitFraction[i] - plan.entryFraction[i]) * plan.steps[i].GetLength();
        near = look > sum;
    }
    bool past = false;
    // along is a raw distance, so on a reversed route it is itself what remains: at 12 of 50 a
    // reversed walk has 12 to go, a forward one 38.
    if (current.IsValid() && current.exit == 0)
        past = look > (current.IsReversed() ? along : current.GetLength() - along);

    bool update = false;
    bool reproject = false;
    // Close to the change of step, current moves on early. If the found step is on the same route,
    // along restarts at the end where that route is entered; on another route it is projected from
    // the position below.
    if (near || past) {
        if (found.SameRoute(current)) {
            along = found.IsReversed() ? found.GetLength() : 0.0f;
        } else {
            reproject = true;
        }
        current = found;
        update = true;
    } else if (current.IsValid()) {
        reproject = true;
        const bool onTaskRoute = task != nullptr && task->params.route.id == current.ref.id &&
                                 task->params.route.key == current.ref.key;
        // While the route stays the same, the task gets a new stretch only on a replan request or
        // when the look-ahead passes the end it was given: along 30 and look 6 pass a routeEnd of
        // 35.
        update = (replan != nullptr && *replan != 0) || (onTaskRoute && look + along > task->params.routeEnd);
    } else {
        current = found;
        reproject = true;
        update = true;
    }

    if (!current.IsValid()) return false;
    const float length = current.GetLength();
    const Vec4 position = ModuleSteps::WorldPosition(character);
    if (reproject) along = Project(current, position);
    // The stretch starts s beyond the projected position, but not past a cap near the route's end:
    // with along 10, s 2 and length 50 it is 12, unless the cap is lower.
    const float start = std::fmin(std::fmax(along + s, 0.0f),
                                  std::fmax(length - kSegmentEnd, std::fmin(along + kArriveRadius, length)));
    const float reach = std::fmax(kMinLead, s * kLeadScale) + start;
    Vec4 end{};
    current.PositionAtDistance(&end, current.IsReversed() ? 0.0f : length);
    const Transform approach = Entity::ComputeApproachTransform(character, end, 1);
    // If the approach position for the route's end has a valid location, the stretch runs the full
    // length. Otherwise it ends at reach, limited to the route: a reach of 62 on a length of 50
    // gives 50.
    const float tgt = LocationRef::IsValid(LocationRef::At(approach.position))
                          ? length
                          : std::fmin(std::fmax(reach, 0.0f), length);
    if (RouteGraph* graph = GraphOf(character)) {
        const RwExclusiveHold exclusive(&graph->lock);
        ReserveAhead(character, graph);
    }

    const PointSequence* path = character->GetMovementPath();
    // Until the character has a path of at least two points, a running task is left as it is and
    // *replan stays set, so the request is not lost. Without a task the code goes on and pushes
    // one.
    if (path == nullptr || path->count < 2) {
        SetEntityPoseScalar(character, kUnit);
        if (task != nullptr) return true;
    } else if (replan != nullptr) {
        *replan = 0;
    }

    uint64_t controller = 0;
    const int32_t mode = ChooseSpeed(character, &controller);
    if (task == nullptr || TaskNode::HasEnded(task)) {
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params);
        params.settings.engineKey = kRouteMoveKey;
        params.settings.intSettingA = 1;  // stop at the end
        params.useArrivalRadius = 1;
        params.arrivalRadius = kUnit;
        params.settings.moveMode = mode;
        params.controllerRequest.hasParams = 0;
        params.controllerRequest.type = controller;
        params.route = current.ref;
        params.routeStart = start;
        params.routeEnd = tgt;
        params.routeReversed = current.reversed;
        const RouteSettings* record = GetSettings();
        // Gives the pace factor the direction of the stretch in raw distance: negative when tgt
        // lies below along, and 0 when the two are equal.
        const float sign = tgt > along ? 1.0f : (tgt < along ? -1.0f : 0.0f);
        params.settings.floatSetting = sign * (record != nullptr ? record->paceFactor : 1.0f);
        params.settings.floatSettingB = 2.0f * s;
        return ModuleSteps::PushTask(character, MoveToTaskParams::kTypeId, params);
    }
    if (update) {
        uint64_t again = 0;
        const int32_t routeMode = ChooseSpeed(character, &again);
        task->SetRoute(current.ref, start, tgt, current.reversed, routeMode);
    } else {
        task->SetMoveMode(mode);
    }
    task->params.controllerRequest.type = controller;
    return true;
}

bool BehaviourModule42::TravelTick(Character* character) {
    bool isCarrier = false;
    if (CarrierCruises(character, &isCarrier)) StateRunner::SwitchTo(&runner, &kCruiseState);
    bool urgent = false;
    const Vec4 target = ChooseDestination(character, &urgent, &destination);
    if (SameXyz(target, kNoPosition)) return false;
    RouteGraph* graph = GraphOf(character);
    if (graph == nullptr) return false;
    RoutePath found;
    RouteHandle first;
    {
        // The shared hold must end with this block, because AdvanceAlongPath takes the same lock
        // exclusively for its reservations.
        const RwSharedHold shared(&graph->lock);
        if (!graph->FindPathTo(ModuleSteps::WorldPosition(character), target, character->scriptId, &found,
                               &first))
            return false;
    }
    plan = found;
    if (!AdvanceAlongPath(character, nullptr)) return false;
    const RouteSettings* record = GetSettings();
    if (record == nullptr || record->paceCurve == nullptr) return true;
    float pace = kUnit;
    // Only an urgent target that the character faces changes the pace. The distance is measured
    // along the route where there is one: with along at 12 and the target projected at 30, the
    // curve is read at 18.
    if (urgent && Faces(character, target)) {
        const float distance = current.IsValid() ? std::fabs(Project(current, target) - along)
                                                 : Distance3(ModuleSteps::WorldPosition(character), target);
        pace = Curve::Evaluate(distance, record->paceCurve);
    }
    // Comes after AdvanceAlongPath, which may set the scalar to 1 and would otherwise overwrite
    // this pace.
    SetEntityPoseScalar(character, pace);
    return true;
}

void BehaviourModule42::CruiseEnter(Character* character) {
    RouteGraph* graph = GraphOf(character);
    if (graph == nullptr) return;
    // One hold spans the search and the reservation, so no other holder of the lock can take
    // pieces between the two.
    const RwExclusiveHold exclusive(&graph->lock);
    float fraction = 0.0f;
    current = graph->FindNearestPoint(ModuleSteps::WorldPosition(character), &fraction, character->scriptId);
    if (!current.IsValid()) return;
    along = current.GetLength() * fraction;
    ReserveAhead(character, graph);
}

bool BehaviourModule42::CruiseTick(Character* character, uint8_t* replan) {
    bool isCarrier = false;
    // The call on the left fills isCarrier, so the operands must keep this order. Together they
    // pick out a carrier whose occupant is present and not held by the gate; that one goes back to
    // travelling.
    if (!CarrierCruises(character, &isCarrier) && isCarrier) {
        StateRunner::SwitchTo(&runner, &kTravelState);
        return true;
    }
    RouteGraph* graph = GraphOf(character);
    if (graph == nullptr || !current.IsValid()) return false;
    const float start = Project(current, ModuleSteps::WorldPosition(character));
    RoutePath found;
    {
        // Released before AdvanceAlongPath for the same reason as in TravelTick.
        const RwSharedHold shared(&graph->lock);
        if (!graph->FindPathAlong(start, character->scriptId, &found, current)) return false;
    }
    plan = found;
    return AdvanceAlongPath(character, replan);
}

// Filed under its slot, so a character whose type lists slot 42 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule42>(42);
