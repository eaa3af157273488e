// The movement component's motion and action modes, its travel gates and the actions it
// plays in place of walking.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "character/character_fwd.h"
#include "character/class/character_records.h"
#include "character/variants/character_variants.h"
#include "components/character_component0.h"
#include "components/character_component7.h"
#include "components/movement_actions.h"
#include "components/movement_states.h"
#include "components/table_parts.h"
#include "engine/animation/animation.h"
#include "engine/animation/locomotion_data.h"
#include "engine/core/run_summary.h"
#include "engine/data/name_key_table.h"
#include "engine/interaction/action_report.h"
#include "engine/interaction/support_object.h"
#include "engine/motion/motion_mode.h"
#include "engine/motion/motion_settings.h"
#include "engine/navigation/motion_controller.h"
#include "engine/navigation/surface_queries.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_queries.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/kind_names.h"
#include "navigation/tuning_record.h"

// RouteGate hands out the first time while endMode is 0 and the second otherwise. Both are
// writable globals, so a new value shows in the next record it fills.
float Movement::gGateTimeA = 0.5f;
float Movement::gGateTimeB = 1.0f;

using namespace Movement;

namespace {

// Plain tallies with relaxed ordering: they order no other memory, and a reader of several may see
// them at slightly different moments.
std::atomic<uint64_t> g_modeUpdates{0};
std::atomic<uint64_t> g_modeChanges{0};
std::atomic<uint64_t> g_actionModeEntries{0};
std::atomic<uint64_t> g_controllerStops{0};
// The kind of the action record a stop leaves behind.
constexpr int32_t kStopRecordKind = 3;

std::string DescribeModes() {
    return std::to_string(g_modeUpdates.load(std::memory_order_relaxed)) + " mode updates, " +
           std::to_string(g_modeChanges.load(std::memory_order_relaxed)) + " mode changes, " +
           std::to_string(g_actionModeEntries.load(std::memory_order_relaxed)) + " action-mode changes (" +
           std::to_string(g_controllerStops.load(std::memory_order_relaxed)) + " taken on the move)";
}

const RunSummary::Registration kModeSummary{"movement", &DescribeModes};

// The cast gives null when the owner's table is absent or of another type, so callers must expect
// null even with an owner present.
const CharacterComponent7* ItemModeComponentOf(const CharacterComponent0* c) {
    const Character* owner = c->Owner();
    return owner != nullptr ? CharacterComponentTable::GetItemModeComponent(
                                  dynamic_cast<const CharacterComponentTable*>(owner->componentTable))
                            : nullptr;
}

AnimGraph* GraphOf(const CharacterComponent0* c) {
    return AnimationComponent::GetGraph(Entity::GetAnimationComponent(c->entity));
}

// A path needs at least two points, all of them ready: 5 points with 4 ready still gives null.
const PathObject* UsablePath(const PathObject* path) {
    return path != nullptr && path->count > 1 && PathFollowState::ReadyCount(path) >= path->count ? path
                                                                                                  : nullptr;
}

// The result points into the owner, so it must not be kept beyond the owner's life.
const PathObject* OwnerNavPath(const CharacterComponent0* c) {
    const Character* owner = c->Owner();
    return owner != nullptr ? UsablePath(&owner->path) : nullptr;
}

}  // namespace

namespace MovementModeCounts {

uint64_t Updates() {
    return g_modeUpdates.load(std::memory_order_relaxed);
}
uint64_t Changes() {
    return g_modeChanges.load(std::memory_order_relaxed);
}
void Reset() {
    g_modeUpdates.store(0, std::memory_order_relaxed);
    g_modeChanges.store(0, std::memory_order_relaxed);
    g_actionModeEntries.store(0, std::memory_order_relaxed);
    g_controllerStops.store(0, std::memory_order_relaxed);
}

}  // namespace MovementModeCounts

// ---- motion modes ----

int32_t CharacterComponent0::ChooseMotionMode(const CharacterComponent0* c) {
    // The settings name a kind and the path ahead may override it. Special A beats special B, and
    // B beats the rest: settings of B with A along the path give A, while settings of A stay A
    // whatever the path holds.
    const MovementSettings* settings = Entity::GetMovementSettings(c->entity);
    uint64_t kind = settings != nullptr ? settings->kind : 0;
    const uint64_t along = PathMotionKind(c);
    if (kind != kKindSpecialA) {
        if (along == kKindSpecialA) {
            kind = kKindSpecialA;
        } else if (kind != kKindSpecialB && along == kKindSpecialB) {
            kind = kKindSpecialB;
        }
    }
    int32_t index = 0;
    // A kind without an enum value, or one the entity's mode table lacks, keeps the current mode
    // rather than selecting an entry that is not there.
    if (NameHashToEnum(&index, kind) &&
        MotionModeTable::HasEntry(Entity::GetMotionModeTable(c->entity), index))
        return index;
    return c->motionMode;
}

// Gives the kind that the path ahead asks for, or 0 when it asks for none and ChooseMotionMode
// should keep the settings' kind.
uint64_t CharacterComponent0::PathMotionKind(const CharacterComponent0* c) {
    const MovementState* state = c->CurrentState();
    // The negated comparison also turns away a NaN speed, which a plain <= 0 test would let
    // through.
    if (state == nullptr || !(state->SpeedValue() > 0.0f) || !c->IsSteering()) return 0;
    const float stateSpeed = state->SpeedValue();
    // The owner's real speed is capped at the state's before the two are mixed: with a state speed
    // of 2, a velocity of 5 counts as 2.
    const float speed =
        (stateSpeed * kKindWeightA + std::min(Length3(c->OwnerVelocity()), stateSpeed) * kKindWeightB) *
        kKindScale;
    uint8_t kind = 0;
    // Once the request has succeeded with end mode 1, the query starts from the owner's position
    // as a single point instead of a path.
    if (c->endMode == 1 && c->requestStatus == kStatusSucceeded) {
        const Vec4 at = c->OwnerPosition();
        kind = Navigation::QueryKindAlongPath(&at, 1, speed);
    } else {
        // The owner's own navigation path comes first, and this component's path serves only when
        // that one is not usable.
        const PathObject* path = OwnerNavPath(c);
        if (path == nullptr) path = PathFollowState::IsReady(&c->path) ? &c->path.path : nullptr;
        if (path == nullptr) return 0;
        kind = Navigation::QueryKindAlongPath(path->points, path->count, speed);
    }
    // The query's 0 means special A and 1 means special B; any other answer means no override.
    if (kind == 0) return kKindSpecialA;
    return kind == 1 ? kKindSpecialB : 0;
}

void CharacterComponent0::UpdateMotionMode(CharacterComponent0* c) {
    g_modeUpdates.fetch_add(1, std::memory_order_relaxed);
    const int32_t oldMode = Entity::GetMotionMode(c->entity);
    const int32_t newMode = ChooseMotionMode(c);
    const bool keep = c->KeepsMode();
    const uint64_t clip = GetLocomotionClip(c, c->activeMode);
    // Set for an idle owner with an explicit request, or for one not yet facing its direction
    // within the start tolerance. It gates only the move start at the end.
    const bool stand = (c->IsInState(MovementStates::kIdle.nameHash) && c->requestedMode.isExplicit != 0) ||
                       !IsFacingAligned(c, kStartTolerance);
    const CharacterComponent7* item = ItemModeComponentOf(c);
    // An item component can veto both kinds of mode change; the move start further down is still
    // tried after a veto.
    if (item == nullptr || item->AllowsMovementModeChange()) {
        // The motion mode goes first and a successful change ends the update, so the action mode
        // gets its own turn only when the motion mode stays as it was.
        if (oldMode != newMode && TryChangeMotionMode(c, oldMode, newMode, keep)) return;
        if (!keep && TryEnterActionMode(c)) return;
    }
    if (!stand) return;
    // An owner already moving is not restarted, and without a locomotion clip for the active mode
    // no move begins.
    if (!c->IsInState(MovementStates::kMove.nameHash) && clip != 0) EnterMoveDefault(c);
}

// Returns true when the mode already matches or has been switched. All refusals come before the
// first change, so false leaves the component as it was and a later update can try again.
bool CharacterComponent0::TryChangeMotionMode(CharacterComponent0* c, int32_t oldMode, int32_t newMode,
                                              bool keep) {
    if (oldMode == newMode) return true;
    if (c->IsInMotionModeChangeState()) return false;
    const int32_t count = Entity::GetMotionModeCount(c->entity);
    // Both indices must lie inside the entity's table: with a count of 3, modes 0 to 2 pass and -1
    // or 3 is refused.
    if (oldMode < 0 || newMode < 0 || oldMode >= count || newMode >= count) return false;
    AnimationComponent* animation = Entity::GetAnimationComponent(c->entity);
    AnimGraph* graph = AnimationComponent::GetGraph(animation);
    if (graph == nullptr || AnimGraph::IsBusy(graph)) return false;
    if (!AnimGraph::HasState(graph, kModeChangeStateA) && !AnimGraph::HasState(graph, kModeChangeStateB))
        return false;
    // The result is not looked at: the motion mode changes even when the action mode could not be
    // applied.
    if (!keep) c->ApplyActionMode(c->ChooseActionMode(true));
    ClipHandle handle;
    const AnimClip* clip = nullptr;
    // A clip named after the new mode is looked up only for an owner that is not steering, since a
    // steering one plays no change animation.
    if (!c->IsSteering() &&
        AnimationComponent::FindClip(animation, &handle, EnumToNameHash(newMode)) != nullptr)
        clip = ResourceHandle::Resolve(&handle);
    c->suppressModeEcho = 1;
    Entity::SetMotionMode(c->entity, newMode, -1.0f);
    c->suppressModeEcho = 0;
    // ChooseMotionMode falls back to this copy, so it has to move together with the entity's own
    // mode.
    c->motionMode = newMode;
    g_modeChanges.fetch_add(1, std::memory_order_relaxed);
    uint64_t signal = 0;
    if (c->IsSteering()) {
        // The request is resolved again after the switch, so that the animation set and the active
        // mode follow the new motion mode. No signal is set here, so the runner stays in its
        // state.
        c->requestedMode = ResolveMode(c, c->requestedMode);
        SelectModeAnimationSet(c, c->requestedMode.mode);
        c->activeMode = c->requestedMode;
        c->activeMode.isExplicit = 1;
    } else if (clip != nullptr) {
        Entity::PrepareAnimation(c->entity, clip->key, 0);
        // When the graph lacks the clip state the signal stays 0: the mode has changed, but no
        // change state is entered.
        if (AnimGraph::HasState(graph, kModeChangeClipState)) signal = kModeChangeClipState;
    } else {
        // State B is preferred; if it is missing, the earlier check guarantees that A exists.
        signal = AnimGraph::HasState(graph, kModeChangeStateB) ? kModeChangeStateB : kModeChangeStateA;
    }
    if (signal != 0 && AnimGraph::HasState(graph, signal))
        StateRunner::SwitchTo(&c->runner, &MovementStates::kMotionModeChange, &signal, sizeof(signal));
    return true;
}

// True ends the caller's update, while false lets it go on to a possible move start. So true does
// not prove that a mode was applied, as the case without an item component shows.
bool CharacterComponent0::TryEnterActionMode(CharacterComponent0* c) {
    const AnimGraph* graph = GraphOf(c);
    if (graph == nullptr || AnimGraph::IsBusy(graph)) return false;
    // Without an item component there is no action mode to enter: the owner stays as it is.
    if (ItemModeComponentOf(c) == nullptr) return true;
    const int32_t mode = c->ChooseActionMode(true);
    Character* owner = c->Owner();
    // With a current target the mode is applied at once, without passing through a change state.
    if (owner != nullptr && owner->GetCurrentTarget() != nullptr) return c->ApplyActionMode(mode);
    if (c->IsInState(MovementStates::kMove.nameHash)) {
        // The mode is applied before anything is stopped, so a refusal leaves the running move
        // alone.
        if (!c->ApplyActionMode(mode)) return false;
        // A moving owner takes the mode on the move: what carries it stops, or the move starts
        // afresh.
        MotionController* controller = owner != nullptr ? owner->GetMotionController(0) : nullptr;
        if (controller != nullptr) {
            MotionController::Stop(controller, 0, 1);
            g_controllerStops.fetch_add(1, std::memory_order_relaxed);
        } else {
            EnterMoveDefault(c);
        }
        return true;
    }
    // State A is tried before B here. The first one the graph has decides the outcome: if the mode
    // is refused there, the other is not tried.
    for (uint64_t state : {kModeChangeStateA, kModeChangeStateB}) {
        if (!AnimGraph::HasState(graph, state)) continue;
        if (!c->ApplyActionMode(mode)) return false;
        StateRunner::SwitchTo(&c->runner, &MovementStates::kActionModeChange, &state, sizeof(state));
        g_actionModeEntries.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    // With neither change state in the graph, the mode is applied directly, and only while the
    // entity is in a blocking state.
    return Entity::IsInBlockingState(c->entity) && c->ApplyActionMode(mode);
}

// ---- action modes ----

int32_t CharacterComponent0::ChooseActionMode(bool checkTarget) {
    // Gives 0 when no action mode applies, 1 when the owner's action is ready or the target's item
    // reports its flag, and 2 otherwise. ApplyActionMode turns these numbers into set names.
    const Character* owner = Owner();
    const CharacterComponentTable* table = owner != nullptr ? owner->GetComponentTable() : nullptr;
    const ControlComponent* control = table != nullptr ? table->GetControlComponent() : nullptr;
    if (control == nullptr || hasLocomotionSets == 0 || control->GetActionKind() != 1) return 0;
    // The owner cannot be null here, because a control component is only found through an owner's
    // table.
    const EntityController* controller = owner->controller;
    if (controller == nullptr || controller->armed == 0) return 0;
    if (control->IsActionReady()) return 1;
    // The target's item: the one its owning entity holds.
    const auto* target =
        checkTarget ? static_cast<const EngineObject*>(Owner()->GetCurrentTarget()) : nullptr;
    const WorldEntity* holder = target != nullptr ? target->owner.Resolve() : nullptr;
    const ControlComponent* forTarget =
        holder != nullptr ? CharacterComponentTable::GetItemActionFor(table, holder->GetHeldItem()) : nullptr;
    // A gap anywhere in the chain from target to holder to item ends in 2, as does a call that
    // skips the target check.
    return forTarget != nullptr && forTarget->ReportsFlag() ? 1 : 2;
}

bool CharacterComponent0::BuildSetNames(CharacterComponent0* c) {
    bool known = true;
    for (int32_t i = 0; i < 3; ++i) {
        // The name is stored before it is tested, so all three slots are refreshed even after an
        // earlier one proved unknown.
        c->setNames[i] = Entity::NameFor(c->entity, kSetNameConstants[i]);
        known = known && c->setNames[i] != 0 && NameRegistry::Find(c->setNames[i]) != nullptr;
    }
    return known;
}

void CharacterComponent0::UpdateItemAim(CharacterComponent0* c) {
    const Character* owner = c->Owner();
    CharacterComponent7* item = owner != nullptr
                                    ? CharacterComponentTable::GetItemModeComponent(
                                          dynamic_cast<const CharacterComponentTable*>(owner->componentTable))
                                    : nullptr;
    if (item == nullptr) return;
    // Reads a name that BuildSetNames fills, so that must have run for this entity first. Without
    // the name in the locomotion data the item gets weight 0.
    const bool has = LocomotionData::HasName(Entity::GetLocomotionData(c->entity), c->setNames[0]);
    const MovementState* state = c->CurrentState();
    item->SetBlendFactor(state != nullptr ? state->AimValue(0, !has) : 0.0f, has ? kUnit : 0.0f);
}

bool CharacterComponent0::ApplyActionMode(int32_t mode) {
    AnimationComponent* animation = Entity::GetAnimationComponent(entity);
    if (animation == nullptr || Entity::GetLocomotionData(entity) == nullptr || hasLocomotionSets == 0)
        return false;
    // The names are rebuilt on each call, and the result is ignored: a name missing from the
    // registry is still passed on below as long as it is not 0.
    BuildSetNames(this);
    // Mode 0 plays the third set name, 1 the first and 2 the second.
    const uint64_t name = mode == 0 ? setNames[2] : mode == 1 ? setNames[0] : mode == 2 ? setNames[1] : 0;
    // A mode outside 0 to 2 gives name 0, which keeps the current variant although the call still
    // returns true.
    if (name != 0) AnimationComponent::SetVariant(animation, name);
    // The item component follows: full weight in the first action mode, none otherwise.
    const Character* owner = Owner();
    CharacterComponent7* item = owner != nullptr
                                    ? CharacterComponentTable::GetItemModeComponent(
                                          dynamic_cast<const CharacterComponentTable*>(owner->componentTable))
                                    : nullptr;
    // The first value restarts at 0 until UpdateItemAim supplies the state's aim.
    if (item != nullptr) item->SetBlendFactor(0.0f, mode == 1 ? kUnit : 0.0f);
    return true;
}

// ---- the travel gates ----

const PathObject* CharacterComponent0::CarrierPath(const Character* owner) {
    // The owner must not be null; RouteGate checks that before calling. The path returned belongs
    // to the carrier's movement component and is only borrowed.
    const CharacterVariantB* carrier = CharacterVariantB::CastAny(owner->carrierHandle.Resolve());
    if (carrier == nullptr) return nullptr;
    const CharacterComponent0* movement =
        CharacterComponentTable::GetMotionComponent(carrier->GetComponentTable());
    return movement != nullptr ? &movement->path.path : nullptr;
}

bool CharacterComponent0::OwnMoveMayRoute(const Character* owner) {
    if (!IsSteering()) return false;
    // Inside a state's hooks the current state is always set: what the gate asks is whether
    // a switch is pending.
    if (runner.HasPendingSwitch()) return false;
    if (!IsInState(MovementStates::kMove.nameHash) && !IsInState(MovementStates::kStart.nameHash))
        return false;
    // The move must be explicitly requested, along a ready path, with the owner's actions not
    // blocked.
    if (!PathFollowState::IsReady(&path) || owner->IsActionBlocked() || requestedMode.isExplicit == 0)
        return false;
    if (Entity::TestStateB(owner)) return false;
    const AnimationState* node =
        AnimationComponent::GetGraphBCurrentState(Entity::GetAnimationComponent(entity));
    // Having no current state in the second graph does not block the route; only the
    // selected-action node does.
    return node == nullptr || node->id != kSelectedActionNode;
}

bool CharacterComponent0::RouteGate(RouteGateRecord* out) {
    Character* owner = Owner();
    if (owner == nullptr) return false;
    // A carrier's path takes precedence and skips the checks in OwnMoveMayRoute, which concern the
    // owner's own movement.
    const PathObject* candidate = CarrierPath(owner);
    if (candidate == nullptr) {
        if (!OwnMoveMayRoute(owner)) return false;
        candidate = &path.path;
    }
    if (PathOps::GetLength(candidate) < kHalfUnit) return false;
    // A null record makes this a plain yes-or-no query, answered after all the checks have run.
    if (out == nullptr) return true;
    // The record borrows the path, so it holds good only as long as the component that owns the
    // path.
    out->path = candidate;
    out->endsAtPath = endMode == 0 ? 1 : 0;
    const Vec4 velocity = OwnerVelocity();
    const float speed = Length3(velocity);
    // A velocity of (3, 0, 4) has speed 5 and gives direction (0.6, 0, 0.8). At or below the
    // epsilon the division would be unstable, so the steering direction is used.
    out->direction = speed > kEpsilon ? velocity * (1.0f / speed) : steerDirection;
    out->mode = activeMode.mode;
    out->speed = speed;
    out->time = endMode == 0 ? gGateTimeA : gGateTimeB;
    return true;
}

bool CharacterComponent0::IsRouteUsable() {
    AnimationComponent* animation = Entity::GetAnimationComponent(entity);
    const LocomotionData* data = Entity::GetLocomotionData(entity);
    // True here means that nothing speaks against the route. The early returns leave routeUsable
    // and routeService at their earlier values; both are written only when the name is really
    // looked up.
    if (hasLocomotionSets == 0 || Owner() == nullptr || animation == nullptr || data == nullptr) return true;
    const CharacterComponentTable* table = Owner()->GetComponentTable();
    const ControlComponent* control = table != nullptr ? table->GetControlComponent() : nullptr;
    if (control != nullptr && control->IsActionBusy()) return true;
    const AnimGraph* graphB = AnimationComponent::GetGraphB(animation);
    // A second graph with no free layer below its limit also skips the lookup.
    if (graphB != nullptr && AnimGraph::FirstFreeLayer(graphB) >= graphB->layerLimit) return true;
    const int32_t mode = ChooseActionMode(true);
    if (mode < 0 || mode > 2) return true;
    // This mapping must match the one in ApplyActionMode, or the check would test a different set
    // from the one that gets played. The names are read as last built, not refreshed.
    const uint64_t name = mode == 0 ? setNames[2] : mode == 1 ? setNames[0] : setNames[1];
    const bool usable = LocomotionData::HasName(data, name);
    routeService = data->knownNameCount > 0 ? data->knownNames[0] : 0;
    routeUsable = usable ? 1 : 0;
    return usable;
}

// ---- actions in place of walking ----

void CharacterComponent0::EnterSelectedAction(CharacterComponent0* c, const SelectionResult& result) {
    StateRunner::SwitchTo(&c->runner, &MovementStates::kSelectedAction, &result, sizeof(result));
}

bool CharacterComponent0::RequestClipAction(CharacterComponent0* c, uint64_t clip, const ClipActionSpec& spec,
                                            bool /*b*/) {
    // The gate, the clip lookup and the path check each refuse before the runner is touched, so a
    // false from them leaves the current state running.
    if (!c->ClipActionGate()) return false;
    ClipHandle handle;
    const AnimClip* found =
        AnimationComponent::FindClip(Entity::GetAnimationComponent(c->entity), &handle, clip) != nullptr
            ? ResourceHandle::Resolve(&handle)
            : nullptr;
    if (found == nullptr) return false;
    const Vec4 at = c->OwnerPosition();
    if (spec.skipPathCheck == 0) {
        const Transform start{at, c->entity->transform.rotation};
        // Works out where the clip's root motion would leave the owner from its present place and
        // rotation. Starting at x = 10 and ending at x = 12, the path check gets a displacement of
        // 2 along x.
        const Transform end = AnimClip::SampleRootMotionEnd(found, kUnit, start);
        if (!Navigation::CheckClipPath(at, end.position - at)) return false;
    }
    ClipActionParams params;
    // The state receives the clip's key, not the clip resolved above, which served for the
    // existence and path checks.
    params.clip = clip;
    params.placementSet = spec.hasPlacement;
    params.placement = spec.placement;
    params.placementValue = spec.placementValue;
    params.blendMode = spec.blendMode;
    params.blendTime = spec.blendTime;
    params.mirrored = spec.mirrored;
    params.setFlag = spec.setFlag;
    return StateRunner::SwitchTo(&c->runner, &MovementStates::kClipAction, &params, sizeof(params));
}

bool CharacterComponent0::MayStartAction(bool allowDuringClip) {
    AnimationComponent* animation = Entity::GetAnimationComponent(entity);
    const AnimGraph* graphB = AnimationComponent::GetGraphB(animation);
    // Without a second graph, or with that graph in the blocking state, no action may start,
    // whatever the owner is doing.
    if (graphB == nullptr || AnimationComponent::GetGraphBStateId(animation) == kActionBlockingGraphState)
        return false;
    // Moving without an explicit mode counts as standing, and a running clip action does so only
    // when the caller allows it.
    const bool standing = IsInState(MovementStates::kIdle.nameHash) ||
                          (IsInState(MovementStates::kMove.nameHash) && activeMode.isExplicit == 0) ||
                          (allowDuringClip && IsInClipActionState());
    // Only a stopping owner whose stop the engine has recorded may start out of another state.
    if (!standing || AnimGraph::IsBusy(graphB)) {
        // The kind goes in as the one asked for and is compared again afterwards, because the call
        // takes it by pointer and may change it.
        int32_t kind = kStopRecordKind;
        if (!IsInStopState() || !Entity::CheckActionRecord(entity, &kind) || kind != kStopRecordKind)
            return false;
    }
    // These last conditions bind the stopping owner as well as the standing one.
    if (!CanAccept() || IsMoving()) return false;
    return Owner() != nullptr;
}

void CharacterComponent0::StartGraphAction(CharacterComponent0* c, uint32_t* out, const ActionBlend* blend) {
    *out = 0;
    // The output is already 0 at this point, so each early return below reports that no request
    // was made.
    AnimGraph* graph = GraphOf(c);
    if (graph == nullptr) return;
    const AnimState* current = AnimGraph::GetActiveState(graph);
    // An idle action that is already active is left running; this test must stay ahead of the
    // layer reset, which would otherwise disturb it.
    if (current != nullptr && current->nameHash == kIdleAction) return;
    AnimGraph::ResetLayers(graph, 255);
    // A null blend means the default time for both values and mode 2; a given blend is used whole,
    // with no mixing of defaults into it.
    const ActionBlend used = blend != nullptr ? *blend : ActionBlend{kDefaultBlend, kDefaultBlend, 2};
    *out = AnimGraph::RequestState(graph, kIdleAction, used.a, used.b, used.mode);
}
