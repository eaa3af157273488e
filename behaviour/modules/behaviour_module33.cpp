/*
 * Keeps a variant D character occupied around the distinguished character, starting once a free
 * hostile of the watched type exists. Evaluate drives it: it measures distances, refreshes the
 * tracker's partner spec, then stops the module, enters a task state or lets the current state go
 * on. Two further states pass control between themselves, one using an interaction point and the
 * other walking to one. The task states stamp their ends in spotUseEnd and targetTaskEnd, from
 * which Evaluate measures its waiting gaps. The start tests read results of the hostile walk, so
 * the walk has to come first.
 */
#include "behaviour/modules/behaviour_module33.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/class/character_snapshot.h"
#include "character/class/typed_objects.h"
#include "character/variants/character_variants.h"
#include "components/ready_component.h"
#include "engine/animation/animation_selector.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/object_registry.h"
#include "engine/navigation/nav_query.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/tag_set.h"
#include "engine/world/world.h"
#include "engine/world/world_queries.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "knowledge/knowledge_tables.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "tasks/task_types.h"
#include "world/attached_state.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

using Module = BehaviourModule33;

constexpr uint8_t kStopRequested = 0x01;
constexpr float kVerticalWeight = 2.0f;
constexpr float kSegmentLimit = 1.0f;
// SegmentPoint compares this with a squared length, so it cuts off at 0.01 there; FlatDirection
// and PlaceMarker compare it with a plain length.
constexpr float kSmallLength = 1.0e-4f;
constexpr Vec4 kFallbackDirection{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
// Where the path distance to the distinguished character is asked, and how far it may run.
constexpr float kVerticalLimit = 3.0f;
// Squared, so the horizontal limit is 30.
constexpr float kHorizontalLimitSq = 900.0f;
constexpr float kNavDistanceLimit = 60.0f;
constexpr float kDistanceScale = 1.0f;
constexpr float kGoalLookAhead = 1.0f;
constexpr float kPointRange = 1.0f;
// The second target's gates.
constexpr float kHostileClearance = 5.0f;
constexpr float kSpeedLimit = 3.0f;
constexpr float kFacingLimit = 0.5f;
constexpr float kPlayerClearance = 2.0f;
constexpr float kOwnClearance = 1.0f;
constexpr float kTargetRange = 40.0f;
// Indexed by IsInStateA: 8 while it is false, 12 while it is true.
constexpr float kCrowdClearance[2] = {8.0f, 12.0f};
// Moving to a better kind-35 point while using one.
constexpr float kRatioThreshold = 1.2f;
constexpr float kMinimumRating = 0.1f;
constexpr float kPatienceBase = 60.0f;
constexpr float kPatiencePower = 2.0f;
constexpr float kPatienceCap = 60.0f;
// Retargeting among kind-36 points while walking.
constexpr float kMinimumSeparationSq = 4.0f;
constexpr float kImprovementFactor = 1.25f;
constexpr float kMinimumRating36 = 0.1f;
constexpr GameTime kSharedDuration = GameTime{1} << 32;
// The spot score.
constexpr float kMinimumScore = -1.0e6f;
constexpr float kMinimumPlayerDistance = 2.0f;
// Where the search for the nearest threat starts, so a spot with no threat nearby counts as 50
// away from one.
constexpr float kThreatSearchCap = 50.0f;
constexpr float kMinimumThreatDistance = 3.0f;
constexpr float kMinimumCost = 0.0f;
constexpr float kSpotBonus = 5.0f;
constexpr float kThreatCap = 20.0f;
constexpr float kBaseScore = 10.0f;
constexpr float kDistanceWeight = 0.5f;
constexpr float kMarkerOptions[2] = {1.0f, 1.0f};
constexpr const char* kSelectorBase = "variantD.spot";
constexpr const char* kHoldingText = "holding";
constexpr const char* kNotHoldingText = "empty";
constexpr uint64_t kDefaultTagValue = 0;

Vec4 Sub(const Vec4& a, const Vec4& b) {
    return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

float WeightedDistance(const Vec4& a, const Vec4& b) {
    return ModuleSteps::WeightedDistance(a, b, kVerticalWeight);
}

bool SamePoint(const Vec4& a, const Vec4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// A hostile's aim point: its snapshot's aim while the snapshot says it aims.
bool AimPointOf(const Character* hostile, Vec4* out) {
    const CharacterSnapshot* snapshot = GetAttachedSnapshot(hostile);
    if (snapshot == nullptr || !CharacterSnapshot::GetFlag(snapshot, 0, 6)) return false;
    *out = snapshot->aim;
    return true;
}

// The point of the segment from c toward its aim point j nearest r; c without an aim point.
Vec4 SegmentPoint(const Vec4& c, const Vec4* j, const Vec4& r) {
    // Without an aim point the hostile is a single point. With one, the spot it aims along counts
    // too: from (0, 0, 0) toward (0, 0, 10), the point nearest (3, 0, 4) has t = 40 / 100 = 0.4
    // and is (0, 0, 4).
    if (j == nullptr) return c;
    const Vec4 d = Sub(*j, c);
    const float lengthSq = Dot3(d, d);
    if (lengthSq < kSmallLength) return c;
    const float t = std::clamp(Dot3(d, Sub(r, c)) / lengthSq, 0.0f, kSegmentLimit);
    return Vec4{c.x + d.x * t, c.y + d.y * t, c.z + d.z * t, 1.0f};
}

bool HoldsStandAsideKey(Character* character) {
    return ModuleSteps::HasNamedFlag(character, Module::kStandAsideKey);
}

// What every hostile passes before it counts: related, able to act and in play.
bool IsCountedHostile(const Character* character, Character* other) {
    return other != character && TeamRelations::Test(character->team, other->team) &&
           !other->IsActBlocked() && !other->IsInactive();
}

// Kept apart from IsCountedHostile because Evaluate counts hostiles that are not free, yet leaves
// them out of its distances.
bool IsFree(Character* other) {
    return !other->IsBusy() && !Character::IsOwnedHeldItemEngaged(other);
}

Character* Player() {
    return Character::Cast(GetPlayerCharacter());
}

// Null when the current task is of another type, so the states treat a replaced task just like a
// missing one.
TaskNode* CurrentOfType(const Character* character, const TaskTypeDescriptor* type) {
    TaskNode* task = ModuleSteps::CurrentTask(character);
    return task != nullptr && TaskNode::IsOfType(task, type) ? task : nullptr;
}

bool IsSpecSet(const EventTracker::TargetSpec& spec) {
    return EventTracker::IsTargetSpecSet(spec);
}

Vec4 FlatDirection(const Vec4& v) {
    const Vec4 flat{v.x, 0.0f, v.z, 0.0f};
    const float length = std::sqrt(Dot3(flat, flat));
    // A direction that is nearly vertical has no usable horizontal part, so it becomes +z rather
    // than a division by almost nothing.
    return length < kSmallLength ? kFallbackDirection : Vec4{flat.x / length, 0.0f, flat.z / length, 0.0f};
}

float DistanceToSegment(const Vec4& p, const Vec4& a, const Vec4& b) {
    const Vec4 d = Sub(b, a);
    const float lengthSq = Dot3(d, d);
    // A segment of no length gives t = 0, and the result is then the plain distance to a.
    // ShouldStartTargetTask relies on this when its target is not aiming, as both ends are then
    // the same point.
    const float t =
        lengthSq > 0.0f ? std::clamp(Dot3(Sub(p, a), d) * (1.0f / lengthSq), 0.0f, kSegmentLimit) : 0.0f;
    const Vec4 nearest{a.x + d.x * t, a.y + d.y * t, a.z + d.z * t, 1.0f};
    const Vec4 off = Sub(p, nearest);
    return std::sqrt(Dot3(off, off));
}

TagSet* TagsOf(Character* character) {
    return &character->engagement.tags;
}

void RemoveHoldingTag(Character* character) {
    if (TagSet* tags = TagsOf(character)) TagSet::Remove(tags, Module::kHoldingTag);
    (void)kDefaultTagValue;
}

// A state's own switch is applied by the runner's next sync: a state may not sync its runner.
void TakePoint(Module* module, Character* character, const InteractionRecord& point) {
    // The record is set before the switch is requested, because the walking state reads its
    // destination from the character's record when it is entered.
    Character::SetInteractionRecord(character, point, false);
    Module::SwitchToState(module, Module::kMoveToPointState);
}

// ---- states ----

class StateBase : public ModuleSteps::ModuleState<Module> {
public:
    bool IsIdle() const override { return true; }
    // Leaving a state cancels the character's current task, so a state's work does not run on into
    // the next one.
    void Exit() override { ModuleSteps::CancelTask(Owner()); }

protected:
    void BackToUsePoint() { Module::SwitchToState(TheModule(), Module::kUsePointState); }
};

class UsePointStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character* character = Owner();
        Character::SetModeCode(character, 0, -1);
        tickCounter = 0;
        TaskF4A6Params params;
        TaskF4A6Params::Init(&params);
        // Clears bits 2 and 3 of the initialised flags and sets bit 1, leaving the rest: 0x0d
        // would become 0x03.
        params.action.flags = static_cast<uint8_t>((params.action.flags & ~0x0c) | 0x02);
        params.action.request = ControllerRequest{};
        params.action.request.hasParams = 0;
        params.action.request.type = Module::kPointController;
        ModuleSteps::PushTask(character, TaskF4A6::kTypeId, params);
        InteractionRecord unused;
        InteractionRecord::Init(&unused);
        // The answer is discarded here. Tick asks again for the same kind and uses a point only
        // when the call returns true.
        Character::FindFreeInteractionPoint(character, Module::kUsePointKind, &unused, false, nullptr, false);
    }
    bool Tick() override {
        Character* character = Owner();
        InteractionRecord found;
        InteractionRecord::Init(&found);
        int32_t ratingValue = 0;
        const bool current = Character::FindFreeInteractionPoint(character, Module::kUsePointKind, &found,
                                                                 false, &ratingValue, false);
        // Until the activity pause has passed the point search above still runs, but its result is
        // not acted on.
        if (NowOf(character) - character->activityStamp < Module::kActivityPause) return true;
        if (character->IsStateLocked() || !current || !InteractionRecord::IsValid(&found)) return true;
        const InteractionRecord* held = Character::GetInteractionRecord(character);
        // An invalid record rates 0, which makes inRange false below, so a character without a
        // point takes the one found straight away.
        const float rating = InteractionRecord::IsValid(held) ? held->weight : 0.0f;
        const TaskNode* task = CurrentOfType(character, TaskF4A6::StaticType());
        const bool inRange = rating > 0.0f && Character::IsInteractionPointInRange(character, kPointRange);
        const bool idle = task == nullptr || TaskNode::GetStatus(task) == kTaskFinished;
        // Out of range, or with its task gone or finished, the character has nothing to lose by
        // moving, so the found point is taken without the patience used below.
        if (!inRange || idle) {
            TakePoint(TheModule(), character, found);
            return true;
        }
        if (InteractionRecord::Equals(&found, held)) return true;
        // The rating is above zero here, since inRange demands it, so the division is sound.
        const float q = found.weight / rating;
        if (q > kRatioThreshold && found.weight > kMinimumRating) {
            // The better the new point, the sooner the move. With ratings 1.5 against 1.0, q is
            // 1.5 and the limit 60 / 2.25 = 26.7, so the 27th counted tick moves; at twice the
            // rating it is the 15th.
            const float limit = std::clamp(kPatienceBase / std::pow(q, kPatiencePower), 0.0f, kPatienceCap);
            ++tickCounter;
            if (tickCounter >= static_cast<int32_t>(std::nearbyint(limit)))
                TakePoint(TheModule(), character, found);
            return true;
        }
        // The count restarts when the found point is not enough better. The earlier returns leave
        // it as it is, so the counted ticks need not be consecutive.
        tickCounter = 0;
        return true;
    }

    int32_t tickCounter = 0;
};

class MoveToPointStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character* character = Owner();
        Character::SetModeCode(character, 0, -1);
        counter = 0;
        entryPosition = character->transform.position;
        const InteractionRecord* held = Character::GetInteractionRecord(character);
        // Without a valid record no walk is pushed, and Tick then finds no move task and goes back
        // to using a point.
        if (InteractionRecord::IsValid(held)) {
            MoveToTaskParams params;
            MoveToTaskParams::Init(&params);
            Transform destination;
            InteractionRecord::GetTransform(held, &destination);
            params.destination = LocationRef::At(destination.position);
            params.settings.intSettingA = 0;
            params.settings.moveMode = 1;
            params.hasStartPoint = 1;
            // Both limits come from the one-second shared duration, converted to float seconds.
            params.limitA = params.limitB = static_cast<float>(TimeToSeconds(kSharedDuration));
            params.controllerRequest.hasParams = 0;
            params.controllerRequest.type = Module::kPointController;
            ModuleSteps::PushTask(character, MoveToTaskParams::kTypeId, params);
        }
        InteractionRecord unused;
        InteractionRecord::Init(&unused);
        Character::FindFreeInteractionPoint(character, Module::kMovePointKind, &unused, false, nullptr,
                                            false);
    }
    bool Tick() override {
        Character* character = Owner();
        auto* task = static_cast<MoveToTask*>(CurrentOfType(character, MoveToTask::StaticType()));
        // A missing move task counts as completed. Past the two status tests below the task is
        // therefore never null, which the SetDestination call at the end depends on.
        const uint32_t status = task != nullptr ? TaskNode::GetStatus(task) : kTaskCompleted;
        if (status == kTaskCompleted) {
            // The record is kept on this path, so the use state starts with the point just walked
            // to.
            BackToUsePoint();
            return true;
        }
        InteractionRecord* held = Character::GetInteractionRecord(character);
        // This ending gives the point up: the tracker's cells around it are stamped while the
        // record still holds its position, and then the record is emptied. The use state then has
        // no rating to compare and takes the next point it finds.
        if (status == kTaskFinished) {
            if (InteractionRecord::IsValid(held) && character->eventTracker != nullptr) {
                Vec4 at{};
                InteractionRecord::GetPoint(held, &at);
                EventTracker::StampNearbyCells(character->eventTracker, at);
            }
            InteractionRecord empty;
            InteractionRecord::Init(&empty);
            Character::SetInteractionRecord(character, empty, false);
            BackToUsePoint();
            return true;
        }
        InteractionRecord better;
        InteractionRecord::Init(&better);
        int32_t ratingValue = 0;
        const bool current = Character::FindFreeInteractionPoint(character, Module::kMovePointKind, &better,
                                                                 false, &ratingValue, false);
        if (!current || !InteractionRecord::IsValid(&better)) return true;
        const float rating = InteractionRecord::IsValid(held) ? held->weight : 0.0f;
        const bool differs = !InteractionRecord::Equals(&better, held);
        // With no rated point held, a different point is enough. Otherwise it must also be more
        // than 2 units from the character and clearly better: a held rating of 0.4 needs more than
        // 0.4 * 1.25 = 0.5.
        bool retarget = rating <= 0.0f && differs;
        if (!retarget && differs) {
            Vec4 at{};
            InteractionRecord::GetPoint(&better, &at);
            const Vec4 off = Sub(at, character->transform.position);
            retarget = Dot3(off, off) > kMinimumSeparationSq && better.weight > rating * kImprovementFactor &&
                       better.weight > kMinimumRating36;
        }
        if (!retarget) return true;
        Character::SetInteractionRecord(character, better, false);
        Transform destination;
        InteractionRecord::GetTransform(&better, &destination);
        // The running task is redirected instead of being replaced, so the walk goes on without
        // the state being entered again. The record was changed first, so later ticks compare
        // against the new point.
        task->SetDestination(LocationRef::At(destination.position), 3);
        return true;
    }

    int32_t counter = 0;
    Vec4 entryPosition{};
};

class PlayerSpotStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character::SetModeCode(Owner(), 1, -1);
        chosenPoint = kNoPosition;
        chosenLocation = LocationRef{};
        chosenLocation.position = kNoPosition;
        chosenId = 0;
        // Run at once so that a spot can be chosen and its marker placed on entry, without waiting
        // for the first tick.
        Update();
    }
    bool Tick() override {
        Update();
        return true;
    }
    // The spot's upkeep: a finished use ends the state; otherwise a better spot gets a marker.
    void Update() {
        Module* module = TheModule();
        Character* character = Owner();
        EventTracker* tracker = character->eventTracker;
        // Once the linked item is held at the special spot, this mark takes away that spot's bonus
        // in ChooseSpot, which is given while the mark is 0.
        if (chosenId == Module::kSpecialSpot && module->HoldsLinkedItem() && tracker != nullptr)
            tracker->specialSpot = 1;
        const TaskNode* task = CurrentOfType(character, UseInteractiveEntityTask::StaticType());
        // Completion ends the state. The stamp starts the gap that Evaluate lets pass before it
        // may start the target task.
        if (task != nullptr && TaskNode::GetStatus(task) == kTaskCompleted) {
            Character::RequestFaceDefault(character, kSharedDuration);
            module->spotUseEnd = NowOf(character);
            BackToUsePoint();
            return;
        }
        const bool noTarget = character->GetCurrentTarget() == nullptr;
        LocationRef location{};
        // Preset to no position because ChooseSpot may leave the location untouched; the validity
        // test below then leaves the previous choice and its task alone.
        location.position = kNoPosition;
        Vec4 position = kNoPosition;
        module->ChooseSpot(&location, &position, &chosenId, chosenPoint);
        if (!LocationRef::IsValid(location)) return;
        chosenPoint = position;
        // Compares the places to stand, not the spots themselves, since the marker is put at the
        // former.
        const bool changed =
            !SamePoint(LocationRef::GetPosition(location), LocationRef::GetPosition(chosenLocation));
        chosenLocation = location;
        // A use under way is left alone while the character has a current target. Without one, a
        // changed location replaces it. With no use task, or a finished one, a marker is placed
        // whether or not the location changed.
        if (task != nullptr && TaskNode::GetStatus(task) != kTaskFinished && !(noTarget && changed)) return;
        PlaceMarker(module, character, LocationRef::GetPosition(location), position);
    }
    void PlaceMarker(Module* module, Character* character, const Vec4& at, const Vec4& spot) {
        TypedObjectDescription description;
        Transform::InitIdentity(&description.transform);
        description.transform.position = at;
        // The marker stands at the use location and faces the spot horizontally, so a difference
        // in height does not tilt it.
        const Vec4 flat{spot.x - at.x, 0.0f, spot.z - at.z, 0.0f};
        const float length = std::sqrt(Dot3(flat, flat));
        const Vec4 facing =
            length < kSmallLength ? kFallbackDirection : Vec4{flat.x / length, 0.0f, flat.z / length, 0.0f};
        Quat::FromDirection(&description.transform.rotation, facing, kUp, Quat::kAboutUp);
        description.spawnerValue = character->scriptId;
        description.recordKey = Module::kMarkerRecord;
        description.values[0] = kMarkerOptions[0];
        description.values[1] = kMarkerOptions[1];
        if (const void* record = LookupDataRecord(Module::kMarkerRecord))
            TakeSpawnOptions(&description, *static_cast<const TypedObjectRecord*>(record));
        // Written after the record's options are taken, so that the record cannot set this one.
        description.options[4] = 0;
        TypedObjectEntity* placed = SpawnTypedObject(description);
        // When the spawn fails the old marker and its handle stay as they are, and no task is
        // pushed toward a missing object.
        if (placed == nullptr) return;
        // The old marker goes once; the field is emptied so that no later release repeats it.
        if (module->marker.IsLive()) Handle16::Release(&module->marker);
        module->marker = placed->GetHandle();
        // The task is aimed at the id of the marker just placed, so each new marker needs a new
        // task.
        UseInteractiveEntityTaskParams params;
        UseInteractiveEntityTaskParams::Init(&params, placed->object.id, 1);
        params.request = ControllerRequest{};
        params.request.type = Module::kSpotController;
        params.moveValue = 0.0f;
        params.useController = 0;
        params.forceFlag = 1;
        ModuleSteps::PushTask(character, UseInteractiveEntityTaskParams::kTypeId, params);
    }

    Vec4 chosenPoint = kNoPosition;
    LocationRef chosenLocation{};
    uint64_t chosenId = 0;
};

class TargetTaskStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character* character = Owner();
        Task51FAParams params;
        Task51FAParams::Init(&params);
        if (const EventTracker* tracker = character->eventTracker) {
            const EventTracker::TargetSpec& first = tracker->targetSpecs[EventTracker::kFirstSpec];
            // The first spec wins when it is set. Evaluate enters this state only when
            // ShouldStartTargetTask found the first one unset and the second set, so on that path
            // the second is used.
            Task51FAParams::FromSpec(
                &params, IsSpecSet(first) ? first : tracker->targetSpecs[EventTracker::kSecondSpec]);
        }
        // These fields follow FromSpec so that they hold whatever the spec says. The item is
        // marked as already spawned because the start test requires the character to hold it.
        params.itemKey = Module::kLinkedItem;
        params.alreadySpawned = 1;
        params.endFlag = 0;
        ModuleSteps::PushTask(character, Task51FA::kTypeId, params);
    }
    bool Tick() override {
        Character* character = Owner();
        const TaskNode* task = CurrentOfType(character, Task51FA::StaticType());
        if (task != nullptr && ModuleSteps::IsRunning(task)) return true;
        // Stamped however the task ended, even if it was replaced by another type. Evaluate sends
        // the character to a spot again only after a gap from this time.
        TheModule()->targetTaskEnd = NowOf(character);
        BackToUsePoint();
        return true;
    }
};

// The order has to match the state numbers, because StateAt picks a descriptor by its number.
const StateDescriptor kStates[] = {
    MakeStateDescriptor<UsePointStateObject>("BehaviourModule33::UsePointState"),
    MakeStateDescriptor<MoveToPointStateObject>("BehaviourModule33::MoveToPointState"),
    MakeStateDescriptor<PlayerSpotStateObject>("BehaviourModule33::PlayerSpotState"),
    MakeStateDescriptor<TargetTaskStateObject>("BehaviourModule33::TargetTaskState"),
};

}  // namespace

const StateDescriptor* BehaviourModule33::GetStateDescriptor(int32_t state) {
    return ModuleSteps::StateAt(kStates, state);
}

// Only requests the switch. Activate and Evaluate follow it with a sync to enter the state at
// once, while calls made inside a state leave that to the runner.
void BehaviourModule33::SwitchToState(BehaviourModule33* module, int32_t state) {
    StateRunner::SwitchTo(&module->runner, GetStateDescriptor(state));
}

bool BehaviourModule33::InState(int32_t state) const {
    return ModuleSteps::IsInState(runner, GetStateDescriptor(state));
}

size_t BehaviourModule33::GetLargestStateSize() const {
    return ModuleSteps::LargestState(kStates);
}

const char* BehaviourModule33::GetDebugText(const char* text) const {
    // One buffer serves all modules, so the text lasts until the next call from whichever module.
    // Longer text is cut to 255 characters.
    static char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s %s", GetStateName(), text != nullptr ? text : "");
    return buffer;
}

// Tested both to start and at each Update, so the module also ends when the distinguished
// character is gone or blocked, or the character gains the request flag.
bool BehaviourModule33::IsEligible(const Character* character) {
    if (CharacterVariantD::CastAny(const_cast<Character*>(character)) == nullptr) return false;
    const Character* player = Player();
    return player != nullptr && !player->IsActBlocked() && !Character::HasRequestDefinitionFlag(character);
}

bool BehaviourModule33::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    if (!IsEligible(character)) return false;
    bool found = false;
    ModuleSteps::WalkCharacters([&](Character* other) {
        // Each visit overwrites found, so the walk has to stop at the first match; otherwise a
        // later character that fails would turn the answer back to false.
        found = IsCountedHostile(character, other) && IsFree(other) && other->typeRef.key == kWatchedType;
        return !found;
    });
    return found;
}

bool BehaviourModule33::Update(Character* character) {
    if (!IsEligible(character) || (flags33 & kStopRequested) != 0) return false;
    // 0 ends the module and 2 leaves the answer to the current state. 1 means Evaluate has just
    // entered a state, so the module goes on without asking whether that state is idle.
    const int32_t result = Evaluate(character);
    if (result == 0) return false;
    if (result == 1) return true;
    return IsIdle(this);
}

void BehaviourModule33::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    // With both ends at "never", neither waiting gap holds back the first evaluation.
    targetTaskEnd = kNeverTime;
    spotUseEnd = kNeverTime;
    flags33 &= static_cast<uint8_t>(~kStopRequested);
    partnerCursor = 0;
    hostileNearestPlayer = kNoPosition;
    Character::ResetControllerSlot(character, kControllerSlot);
    if (character->controllerSlots != nullptr)
        ControllerSlots::SetApplyFlag(character->controllerSlots, true);
    Character::ClearBehaviourTargetObject(character);
    Character::SetNavAgentMode(character, kNavAgentMode);
    character->pointHoldingFlags |= Character::kPointHoldingModule;
    Character::BeginOverrideA(character, 3);  // switches A and B at level 3
    Character::BeginOverrideB(character, 3);
    Character::BeginOverrideC(character);
    nearestHostile = nearestHostileTargeting = nearestHostileToPlayer = FLT_MAX;
    secondNearestHostile = secondNearestHostileToPlayer = FLT_MAX;
    hostileCount = awareCount = 0;
    // Evaluate may already have entered a task state, or found a reason to stop. The point in hand
    // is sorted out and the use state entered only when it did neither.
    if (Evaluate(character) != 2) return;
    const InteractionRecord* held = Character::GetInteractionRecord(character);
    const uint8_t kind = InteractionRecord::GetKind(held);
    // A held point is kept if it is valid, of neither kind 5 nor 7, has flag bit 12 set and is
    // within range. Otherwise the record is emptied before the use state is entered, so that state
    // starts without a rating and takes the first point it finds.
    const bool keep = InteractionRecord::IsValid(held) && kind != 5 && kind != 7 &&
                      (InteractionRecord::GetFlags(held) & (1u << 12)) != 0 &&
                      Character::IsInteractionPointInRange(character, kPointRange);
    if (!keep) {
        InteractionRecord empty;
        InteractionRecord::Init(&empty);
        Character::SetInteractionRecord(character, empty, false);
    }
    SwitchToState(this, kUsePointState);
    StateRunner::Sync(&runner);
}

void BehaviourModule33::End(Character* character) {
    // Released once and emptied, so an end after a spot update never releases it again.
    if (marker.IsLive()) Handle16::Release(&marker);
    marker = EntityHandle{};
    // Undoes what Activate set up: the navigation mode, the holding flag and the three overrides.
    // Whatever is added there for the module's lifetime needs its counterpart here.
    Character::ResetNavAgentMode(character);
    character->pointHoldingFlags &= static_cast<uint8_t>(~Character::kPointHoldingModule);
    Character::EndOverrideA(character);
    Character::EndOverrideB(character);
    Character::EndOverrideC(character);
    // A stop request does not outlive the activation it was made to; Activate clears it as well.
    flags33 &= static_cast<uint8_t>(~kStopRequested);
}

uint64_t BehaviourModule33::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    flags33 |= kStopRequested;
    return 0;
}

void BehaviourModule33::OnMessage(Character* character, NamedMessage* message) {
    auto* variant = CharacterVariantD::CastAny(character);
    if (variant == nullptr) return;
    // The key is refreshed after the spawn or the drop, since it is built from whether the linked
    // item is held at that moment.
    if (message->id == kSpawnLinkedMessage) {
        CharacterVariantD::SpawnLinkedObject(variant, kLinkedItem, 0);
        UpdateAnimationKey(character);
    } else if (message->id == kDropLinkedMessage) {
        CharacterVariantD::DropLinkedHandle(variant);
        UpdateAnimationKey(character);
    }
}

// Both tests are needed: the handle may be live but belong to another item, or the id may match
// while the object is gone.
bool BehaviourModule33::HoldsLinkedItem() const {
    const auto* variant = CharacterVariantD::CastAny(owner);
    return variant != nullptr && CharacterVariantD::GetLinkedHandle(variant).IsLive() &&
           CharacterVariantD::GetLinkedItemId(variant) == kLinkedItem;
}

void BehaviourModule33::UpdateAnimationKey(Character* character) const {
    AnimationSelector* selector = GetAnimationSelector(character);
    if (selector == nullptr) return;
    // The key combines the animation state's name, the selector base and the holding text, so it
    // changes when either the state or the held item does.
    const uint64_t key = AnimationSelector::MakeKey(character->GetAnimationStateName(), kSelectorBase,
                                                    HoldsLinkedItem() ? kHoldingText : kNotHoldingText);
    AnimationSelector::Apply(selector, key, 1);
}

// Returns 0 to stop, 1 when it has entered a task state itself, and 2 to let the current state go
// on. Besides deciding, it refreshes the measurements, the animation key, the partner spec and the
// holding tag, so a call is more than a query.
int32_t BehaviourModule33::Evaluate(Character* character) {
    Character* player = Player();
    if (player == nullptr) return 0;
    const Vec4 p = player->transform.position;
    const Vec4 self = character->transform.position;

    const Vec4 q = LocationRef::GetPosition(player->referenceLocation);
    const Vec4 d = Sub(p, q);
    bool measured = false;
    // The path is asked for only when the distinguished character is near its own reference
    // location, because the path leads to that location and not to the character. Being 2 above it
    // and 20 away passes (400 < 900); 31 away does not.
    if (LocationRef::IsValid(player->referenceLocation) && std::fabs(d.y) < kVerticalLimit &&
        d.x * d.x + d.z * d.z < kHorizontalLimitSq) {
        const float nav = Character::NavDistanceTo(character, player->referenceLocation);
        navigationFlag = nav != kUnreachablePathDistance ? 1 : 0;
        // A path longer than 60 is not used as the distance, yet navigationFlag has been updated
        // all the same. When no path is asked for, the flag keeps its earlier value.
        if (nav <= kNavDistanceLimit) {
            playerDistance = nav;
            measured = true;
        }
    }
    // The fallback is the straight distance, with height given its own weight.
    if (!measured) playerDistance = WeightedDistance(self, p) * kDistanceScale;

    Transform goal;
    uint64_t mesh = 0, polygon = 0;
    Character::ComputeGoalPointAndFacing(character, &goal, kGoalLookAhead, &mesh, &polygon);

    nearestHostile = nearestHostileTargeting = nearestHostileToPlayer = FLT_MAX;
    secondNearestHostile = secondNearestHostileToPlayer = FLT_MAX;
    hostileNearestPlayer = kNoPosition;
    shortestKnowledgeAge = kFarFuture;
    hostileCount = awareCount = 0;
    const EntityHandle playerHandle = player->GetHandle();
    ModuleSteps::WalkCharacters([&](Character* h) {
        if (!IsCountedHostile(character, h)) return true;
        // This is what the hostile knows of the distinguished character, not what this character
        // knows of the hostile.
        const KnowledgeEntryBase* entry = h->knowledge != nullptr
                                              ? ActorKnowledge::FindNewestByHandle(h->knowledge, playerHandle)
                                              : nullptr;
        // Counted before the tests for being free and for the stand-aside key, so hostileCount can
        // exceed the number of hostiles behind the distances.
        ++hostileCount;
        if (!IsFree(h)) return true;
        const Vec4 c = h->transform.position;
        Vec4 aim{};
        const Vec4* j = AimPointOf(h, &aim) ? &aim : nullptr;
        // Measured to the nearest point of the hostile's aim line, so one aiming past the
        // distinguished character from afar counts as close.
        const float toPlayer = WeightedDistance(p, SegmentPoint(c, j, p));
        if (HoldsStandAsideKey(h)) return true;
        if (toPlayer < nearestHostileToPlayer) {
            // The old nearest moves down before it is overwritten. Distances 9, 4 and 6 in that
            // order give 4 as nearest, and as second first 9, then 6.
            secondNearestHostileToPlayer = nearestHostileToPlayer;
            nearestHostileToPlayer = toPlayer;
            hostileNearestPlayer = c;
        } else if (toPlayer < secondNearestHostileToPlayer) {
            secondNearestHostileToPlayer = toPlayer;
        }
        if (entry != nullptr && entry->HasSighting()) {
            if (entry->IsAware()) ++awareCount;
            GameTime seen = 0;
            const GameTime age = entry->GetClock()->now - *entry->GetLastSeenStamp(&seen, -1);
            // Stays at the far future when no measured hostile has a sighting of the distinguished
            // character.
            shortestKnowledgeAge = std::min(shortestKnowledgeAge, age);
        }
        const float toSelf = WeightedDistance(self, SegmentPoint(c, j, self));
        if (toSelf < nearestHostile) {
            // Written only when a hostile becomes the nearest so far and the character it tracks
            // shares this one's secondName. The match is by name, not by handle.
            const Character* targeted = Character::Cast(h->GetFallbackTrackedEntity());
            if (targeted != nullptr && targeted->secondName == character->secondName)
                nearestHostileTargeting = toSelf;
            secondNearestHostile = nearestHostile;
            nearestHostile = toSelf;
        } else if (toSelf < secondNearestHostile) {
            secondNearestHostile = toSelf;
        }
        return true;
    });

    UpdateAnimationKey(character);
    PickPartner();
    if (character->taskController != nullptr) {
        const TypedValue value = TypedValue::MakeKey(kTaskParameterValue, 7);
        character->taskController->SetParameter(kTaskParameterKey, &value, 3);
    }
    const bool holding = HoldsLinkedItem();
    const bool inTaskState = InState(kTargetTaskState) || InState(kPlayerSpotState);
    // The tag follows the held item except in the two task states, where it is left alone. That
    // keeps it off during the target task, for which it is removed below.
    if (!inTaskState) {
        TagSet* tags = TagsOf(character);
        if (holding) {
            // Looked up first so that repeated evaluations do not add the tag again.
            if (TagSet::Find(tags, kHoldingTag) == -1) TagSet::Add(tags, kHoldingTag);
        } else {
            RemoveHoldingTag(character);
        }
    }
    // Without an event tracker nothing is known of the distinguished character: stop.
    if (character->eventTracker == nullptr) return 0;
    const GameTime now = NowOf(character);
    if (EventTracker::TimeSinceOrNever(character->eventTracker, now) > kTrackerLimit) return 0;
    // Placed after the stop tests and before the start tests: a task state can still be ended by
    // the tracker, but it is not interrupted by a new switch.
    if (inTaskState) return 2;
    if (now - spotUseEnd > kSpotUseGap && ShouldStartTargetTask()) {
        RemoveHoldingTag(character);
        SwitchToState(this, kTargetTaskState);
        StateRunner::Sync(&runner);
        return 1;
    }
    // The spot is where a character without the linked item goes, so one that holds it stays with
    // its points until the target task may start.
    if (holding) return 2;
    // A character that has just ended a target task waits out this gap before it seeks a spot.
    if (now - targetTaskEnd > kTargetTaskGap) {
        SwitchToState(this, kPlayerSpotState);
        StateRunner::Sync(&runner);
        return 1;
    }
    return 2;
}

// Takes qualifying hostiles in turn, one per call, with partnerCursor as the index of the next. Of
// three, calls pick the first, second and third; the fourth finds no index 3, falls back to the
// first and sets the cursor to 1. A change in who qualifies shifts the indices, so the turn is
// approximate.
void BehaviourModule33::PickPartner() {
    Character* character = owner;
    EventTracker* tracker = character != nullptr ? character->eventTracker : nullptr;
    if (tracker == nullptr) return;
    EventTracker::TargetSpec& spec = tracker->targetSpecs[EventTracker::kPartnerSpec];
    // Emptied before the search, so that without a candidate the spec does not keep the entity of
    // an earlier call.
    spec.entity = EntityHandle{};
    spec.point = kNoPosition;
    Character* chosen = nullptr;
    Character* first = nullptr;
    int32_t count = 0;
    ModuleSteps::WalkCharacters([&](Character* h) {
        if (!IsCountedHostile(character, h) || !IsFree(h) || HoldsStandAsideKey(h)) return true;
        const CharacterComponent* ready = CharacterComponentTable::GetReadyComponent(h->GetComponentTable());
        // A hostile without the component has a "never" stamp, so it counts as ready for long
        // enough.
        const GameTime stamp = ready != nullptr ? CharacterComponent::GetStamp(ready) : kNeverTime;
        if (NowOf(h) - stamp < kPartnerReadyAge || h->typeRef.key != kWatchedType) return true;
        // Remembered for the wrap-around, in case the cursor lies beyond the last candidate.
        if (first == nullptr) first = h;
        if (count == partnerCursor) {
            chosen = h;
            partnerCursor = count + 1;
            return false;
        }
        ++count;
        return true;
    });
    if (chosen == nullptr && first != nullptr && first->GetHandle().IsLive()) {
        chosen = first;
        partnerCursor = 1;
    }
    if (chosen == nullptr) return;
    // Built only to read the initialiser's alreadySpawned value, which the spec then carries.
    Task51FAParams fresh;
    Task51FAParams::Init(&fresh);
    spec = EventTracker::TargetSpec{};
    spec.values[0] = spec.values[1] = 0;
    spec.value = kPartnerValue;
    spec.bytes[0] = 0;
    // The initialiser leaves the second byte to its caller: it is written 0.
    spec.bytes[1] = 0;
    spec.bytes[2] = fresh.alreadySpawned;
    spec.bytes[3] = 1;
    spec.pointMode = 0;
    spec.entity = chosen->GetHandle();
    spec.secondValue = kPartnerSecondValue;
    spec.flag = 0;
    spec.point = kNoPosition;
}

// All tests must pass. It reads nearestHostile and hostileCount as the current Evaluate left them,
// so it is meant to be called after that walk.
bool BehaviourModule33::ShouldStartTargetTask() const {
    Character* character = owner;
    const EventTracker* tracker = character->eventTracker;
    const Character* player = Player();
    if (!HoldsLinkedItem() || tracker == nullptr || player == nullptr) return false;
    const EventTracker::TargetSpec& first = tracker->targetSpecs[EventTracker::kFirstSpec];
    const EventTracker::TargetSpec& second = tracker->targetSpecs[EventTracker::kSecondSpec];
    // The first spec must be free, and the second must be set with pointMode 0, since an entity is
    // resolved from it next.
    if (IsSpecSet(first) || !IsSpecSet(second) || second.pointMode != 0) return false;
    Character* g = Character::Cast(second.entity.Resolve());
    if (g == nullptr) return false;
    Vec4 aim{};
    const Vec4 gAt = g->transform.position;
    // A target that does not aim uses its own position, which shrinks the line tested below to a
    // point.
    const Vec4 dPoint = AimPointOf(g, &aim) ? aim : gAt;
    if (!EventTracker::MayTrigger(tracker, character, nullptr)) return false;
    if (character->TestState(1) && character->IsInStateA()) return false;
    if (nearestHostile < kHostileClearance) return false;
    const GameTime now = NowOf(character);
    if (EventTracker::TimeSinceB(tracker, now) < kQuietSince) return false;
    Vec4 velocity{};
    player->GetVelocity(&velocity);
    if (std::sqrt(Dot3(velocity, velocity)) > kSpeedLimit) return false;
    if (g->IsActBlocked()) return false;
    const KnowledgeEntryBase* known =
        character->knowledge != nullptr
            ? ActorKnowledge::FindNewestByHandle(character->knowledge, g->GetHandle())
            : nullptr;
    if (known == nullptr || !known->IsSeen() || !known->IsAware()) return false;
    GameTime seen = 0;
    // Rejects an age below kKnownFor, whereas the pair test further down rejects one above it.
    if (known->GetClock()->now - *known->GetLastSeenStamp(&seen, 0) < kKnownFor) return false;
    const Vec4 facing = FlatDirection(Transform::Rotate(&character->transform, kFallbackDirection));
    const Vec4 toward = FlatDirection(Sub(gAt, character->transform.position));
    // The horizontal directions may differ by up to 60 degrees: 45 degrees gives about 0.71 and
    // passes, 75 gives about 0.26 and fails.
    if (Dot3(facing, toward) < kFacingLimit) return false;
    // The distinguished character has to be at least 2 from the target's aim line, and the
    // character itself at least 1.
    if (DistanceToSegment(player->transform.position, gAt, dPoint) < kPlayerClearance) return false;
    if (DistanceToSegment(character->transform.position, gAt, dPoint) < kOwnClearance) return false;
    const Vec4 toG = Sub(gAt, character->transform.position);
    if (std::sqrt(Dot3(toG, toG)) > kTargetRange) return false;
    const WorldEntityManager* manager = GetWorldEntityManager();
    PairTimeTable* pairs = manager != nullptr ? manager->pairTimeTable : nullptr;
    if (PairTimeTable::TimeSince(pairs, player->GetHandle(), g->GetHandle(), now) > kKnownFor) return false;
    if (IsMemberObjectActive(player)) return false;
    // The distinguished character's engine event is recent: only a link to a character whose
    // held item has a property-30 record lets the task start.
    if (now - player->engagement.eventStamp < kRecentEngineEvent) {
        const Character* linked = Character::CastAny(Character::GetLinkHandle(player).Resolve());
        if (linked == nullptr || !Character::HeldItemHasProperty30(linked)) return false;
    }
    // With several hostiles about, more room is needed than the 5 asked above. Busy hostiles raise
    // the count but have no part in the nearest distance.
    if (hostileCount > 1 && nearestHostile < kCrowdClearance[character->IsInStateA() ? 1 : 0]) return false;
    return true;
}

// Scores the collected objects of the spot kind and returns the best one's place to stand,
// position and id. Without a distinguished character the outputs stay as the caller set them. When
// no spot qualifies, the location is kept, the position becomes "none" and the id 0.
void BehaviourModule33::ChooseSpot(LocationRef* outLocation, Vec4* outPosition, uint64_t* outId,
                                   const Vec4& previous) const {
    const Character* player = Player();
    if (player == nullptr) return;
    const Vec4 p = player->transform.position;
    RegistryObject* collected[kCollectedCapacity];
    const int32_t total = ObjectRegistry::CollectAll(collected, kCollectedCapacity);
    RegistryObject* candidates[kCandidateCapacity];
    int32_t candidateCount = 0;
    // The first ones in filing order are kept once the room is full.
    for (int32_t i = 0; i < total && candidateCount < kCandidateCapacity; ++i)
        if (ObjectSubrecord::GetKindKey(collected[i]) == kSpotKind)
            candidates[candidateCount++] = collected[i];
    Vec4 threats[kThreatCapacity];
    int32_t threatCount = 0;
    // Threats are picked by type and state without a team test, and the walk stops once the room
    // is full.
    ModuleSteps::WalkCharacters([&](Character* c) {
        if (threatCount >= kThreatCapacity) return false;
        if (!c->IsActBlocked() && c->GetTargetingMode() != 3 && c->typeRef.key == kWatchedType)
            threats[threatCount++] = c->transform.position;
        return true;
    });
    float bestScore = kMinimumScore;
    LocationRef bestLocation = *outLocation;
    Vec4 bestPosition = kNoPosition;
    uint64_t bestId = 0;
    const EventTracker* tracker = owner != nullptr ? owner->eventTracker : nullptr;
    for (int32_t i = 0; i < candidateCount; ++i) {
        const RegistryObject* object = candidates[i];
        const Vec4 a = object->position;
        const Vec4 toPlayer = Sub(p, a);
        const float distance = std::sqrt(Dot3(toPlayer, toPlayer));
        if (distance < kMinimumPlayerDistance) continue;
        // Squares are compared and the root taken once at the end. With no threat within 50 the
        // result is 50.
        float nearestSq = kThreatSearchCap * kThreatSearchCap;
        for (int32_t t = 0; t < threatCount; ++t) {
            const Vec4 off = Sub(threats[t], a);
            nearestSq = std::min(nearestSq, Dot3(off, off));
        }
        const float threatDistance = std::sqrt(nearestSq);
        if (threatDistance < kMinimumThreatDistance) continue;
        LocationRef use{};
        float cost = 0.0f;
        ObjectSubrecord::ComputeUseLocation(object, &use, player->GetNavLocationId(), &cost);
        if (!LocationRef::IsValid(use)) continue;
        // The previous spot is recognised by its exact position, which the caller saved from the
        // last choice. It is excused its cost, below and in the score, so the choice does not flip
        // between spots of similar worth.
        const bool same = SamePoint(a, previous);
        if (!same && cost < kMinimumCost) continue;
        const bool special =
            tracker != nullptr && tracker->specialSpot == 0 && object->secondId == kSpecialSpot;
        // With a threat 25 away, cost 4 and the distinguished character at 12, the score is 20 +
        // 10 - 4 - 6 = 20. As the previous spot it would be 24, and the special bonus adds 5.
        // Threat distance beyond 20 earns nothing more.
        const float score = std::min(kThreatCap, threatDistance) + kBaseScore - (same ? 0.0f : cost) -
                            distance * kDistanceWeight + (special ? kSpotBonus : 0.0f);
        // Strictly greater, so of equal scores the earlier object in the collected order wins.
        if (score > bestScore) {
            bestScore = score;
            bestLocation = use;
            bestPosition = a;
            bestId = object->secondId;
        }
    }
    *outLocation = bestLocation;
    *outPosition = bestPosition;
    *outId = bestId;
}

// Filed under its slot, so a character whose type lists slot 33 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule33>(33);
