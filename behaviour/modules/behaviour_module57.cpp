/*
 * Makes a character search for an entity it has lost, steered by the places, stamps and end time
 * in its TimedStatus. Activate picks the first state; after that SearchMain is the hub, which
 * chooses a point, walks or looks around, and is entered again when another state is done. Since
 * re-entering starts SearchMain afresh, progress lives in the module: searchFlags tells which
 * phase comes next, lastStatusTime how recent the information already followed is, and lastPoint
 * where the character is heading. Update runs the states only while the search stays eligible and
 * raises the timed reports. Ending goes through kStopRequested, after which End restores the
 * posture and closes a status that is no longer active.
 */
#include "behaviour/modules/behaviour_module57.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_control.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/pose_values.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/interaction/approach_transform.h"
#include "engine/interaction/interaction.h"
#include "engine/render/debug_draw.h"
#include "engine/render/debug_report.h"
#include "engine/tasks/task_node.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "events/sorted_key_vector.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/timed_status.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task9bed.h"
#include "world/entity_events.h"

namespace {

using Module = BehaviourModule57;

// Stands in for the direction to the search target when the character is practically on top of it
// and no direction can be computed.
constexpr Vec4 kDefaultDirection{0.0f, 0.0f, 1.0f, 0.0f};
constexpr double kClockToSeconds = 1.0 / 4294967296.0;
// The mark a search leaves on the record of the entity it searched for.
constexpr int32_t kSearchedMark = 3;

// Exact comparison works because kNoPosition is assigned as a marker and not computed. A point
// counts as unset only when x, y and z all match; w is not looked at.
bool IsSet(const Vec4& point) {
    return !(point.x == kNoPosition.x && point.y == kNoPosition.y && point.z == kNoPosition.z);
}

float Distance(const Vec4& a, const Vec4& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

GameTime Seconds(float seconds) {
    return SecondsToClockTicks(seconds);
}

// Used to move lastStatusTime forward, so that following an older record does not make newer
// information look unseen again.
GameTime Later(GameTime a, GameTime b) {
    return a > b ? a : b;
}

// The status's search scale, not below 0, as a span.
GameTime ScaleSpan(const TimedStatus* status) {
    // Clamping at 0 keeps a negative scale from putting now plus the span into the past.
    return Seconds(std::max(TimedStatus::GetScale(status, true), 0.0f));
}

// Beyond the cap all locations count as equally far, so two distant places are not ranked against
// each other by path length.
float CappedNavDistance(const Character* character, const LocationRef& location) {
    return std::min(Character::NavDistanceTo(character, location), Module::kTargetDistanceCap);
}

// The record's last update: its newest stamp.
GameTime LastUpdateOf(const KnowledgeEntryBase* record) {
    GameTime stamp;
    return *record->GetNewestStamp(&stamp);
}

Transform ReportedTransformOf(const KnowledgeEntryBase* record) {
    HandleAndTransform place;
    HandleAndTransform::Init(&place);
    return record->GetPosition(&place)->transform;
}

void PostEvent(const Character* character, uint64_t event) {
    PostEntityEvent(event, character->GetHandle(), TypedValue{});
}

// A search's moves carry the search key as their movement key word.
// A search walk: blended in over the default time at the given weight; the stop flag (the
// move's first integer option) halts the character at the point.
MoveToTaskParams SearchMove(const Vec4& point, uint64_t controller, float weight = Module::kUnit,
                            bool stopAtEnd = false) {
    // Init fills the remaining fields, so it has to come before the settings below.
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params);
    params.settings.groupStateHash = Module::kSearchKey;
    params.settings.intSettingA = stopAtEnd ? 1 : 0;
    params.destination = LocationRef::At(point);
    params.controllerRequest = ControllerRequest{};
    params.controllerRequest.type = controller;
    params.limitA = Module::kDefaultBlendTime;
    params.limitB = weight;
    return params;
}

bool HandOverMove(Character* character, const Vec4& point, uint64_t controller, bool stopAtEnd = false) {
    const MoveToTaskParams params = SearchMove(point, controller, Module::kUnit, stopAtEnd);
    return ModuleSteps::PushTask(character, MoveToTaskParams::kTypeId, params);
}

// Null covers both no task and a task of another type, which is what makes the cast valid and lets
// callers ask for a move with one test.
MoveToTask* CurrentMove(const Character* character) {
    TaskNode* current = ModuleSteps::CurrentTask(character);
    return current != nullptr && TaskNode::IsOfType(current, MoveToTask::StaticType())
               ? static_cast<MoveToTask*>(current)
               : nullptr;
}

// Finished state bits: exactly 2 is a failure.
bool Failed(const TaskNode* task) {
    return TaskNode::GetStatus(task) == 2;
}

// A stand-in plays its search cue now and then.
void MaybePlayCue(Module* module, Character* character) {
    // The next time is set before the character's type is known, so the timer runs for other
    // characters too. The gap is kUnit seconds plus a random share of kCueSpread; with 1 and 4, a
    // roll of 0.5 gives 3 seconds.
    if (module->nextCueTime >= module->Now()) return;
    module->nextCueTime = module->Now() + Seconds(RandomFloat01() * Module::kCueSpread + Module::kUnit);
    if (CharacterVariantA* standIn = CharacterVariantA::CastAny(character))
        CharacterVariantA::PlayCue(standIn, standIn->searchCue, Module::kSearchKey, 1);
}

// Common frame of the search states. Step does the work and its result is kept for IsIdle, so a
// Step that returns false makes the module's next Update return false. A Step that merely switches
// state returns true, otherwise the whole search would end with it.
class StateBase : public ModuleSteps::ModuleState<Module> {
public:
    bool Tick() final {
        goOn = Step();
        return goOn;
    }
    // An overriding Exit calls this one first. It drops the state's task and notes which state was
    // left, which SearchMain's Enter reads to decide whether to walk straight on.
    void Exit() override {
        ModuleSteps::CancelTask(Owner());
        TheModule()->leftState = descriptor;
    }
    // Idle while its last tick went on: the module's update then lets the search run.
    bool IsIdle() const override { return goOn; }

protected:
    virtual bool Step() = 0;

private:
    bool goOn = true;
};

// Walks to the place the primary knowledge record reports, then hands over to SearchMain. Enter
// does nothing: the first Step finds no move and pushes one, and later Steps wait for that move to
// end.
class SearchApproachKnownState : public StateBase {
public:
    void Enter(const void* /*argument*/) override {}
    bool Step() override {
        Character* c = Owner();
        if (MoveToTask* move = CurrentMove(c)) {
            if (!TaskNode::HasEnded(move)) return true;
            CharacterVariantA* standIn = CharacterVariantA::CastAny(c);
            // The destination is read from the move before the switch, because this state's Exit
            // cancels the task. Only a failed move of a CharacterVariantA updates the linked
            // target.
            if (Failed(move) && standIn != nullptr) {
                LocationRef destination;
                CharacterVariantA::UpdateLinkedTarget(standIn, *move->GetDestination(&destination));
            }
            Module::EnterSearchMain(TheModule());
            return true;
        }
        // The record may have gone since Activate chose this state; without it there is no place
        // to walk to, so SearchMain takes over.
        const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(c);
        if (primary == nullptr) {
            Module::EnterSearchMain(TheModule());
            return true;
        }
        MoveToTaskParams params = SearchMove(ReportedTransformOf(primary).position,
                                             Module::kLookMoveController, Module::kSearchApproachWeight);
        params.settings.moveMode = 2;
        ModuleSteps::PushTask(c, MoveToTaskParams::kTypeId, params);
        return true;
    }
    // Leaving, the status's floor drops back to just before its start.
    void Exit() override {
        StateBase::Exit();
        TimedStatus* status = TheModule()->Status();
        // A stamp at or below kNeverThreshold stands for no time at all, so nothing is subtracted
        // from it and the floor stays as it was.
        if (status != nullptr && status->current.stamp > kNeverThreshold)
            status->floorStamp = status->current.stamp - Module::kMainWindow;
    }
};

// Watches from where the character stands for at most 600 units.
class SearchWatchState : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        TaskFC99Params params;
        TaskFC99Params::Init(&params);
        params.target = ModuleSteps::WorldPosition(c);
        params.actionKind = 0x2000;
        params.requestValue = 2;
        ModuleSteps::PushTask(c, TaskFC99Params::kTypeId, params);
    }
    bool Step() override {
        const Character* c = Owner();
        // Whichever comes first ends the watch: the task is no longer running, or more than
        // maxDuration has passed since entry.
        if (!ModuleSteps::IsRunning(ModuleSteps::CurrentTask(c)) ||
            TheModule()->Now() - entryTime > maxDuration)
            Module::EnterSearchMain(TheModule());
        return true;
    }
    void Exit() override {
        StateBase::Exit();
        // The flag is dropped before the timer is armed again, with the status's scale as its
        // span. A character without a status still gets its posture mode set.
        if (TimedStatus* status = TheModule()->Status()) {
            status->flags = static_cast<uint8_t>(status->flags & ~TimedStatus::kThirdFlag);
            TimedStatus::ArmTimer(status, &status->thirdTimer, ScaleSpan(status));
        }
        SetPostureMode(Owner(), 1, -1);
    }

    GameTime maxDuration = Module::kWatchTime;
};

// Pauses in the character's own posture while its pause task runs.
class SearchPauseState : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        TaskFC99Params params;
        TaskFC99Params::Init(&params);
        // Target and facing are the character's own position and forward direction, so the pause
        // neither moves nor turns it.
        params.target = ModuleSteps::WorldPosition(c);
        params.secondVector = Transform::Forward(&c->transform);
        params.options |= 0x10;
        params.actionKind = 0x4000;
        params.requestValue = static_cast<uint64_t>(c->postureMode);
        ModuleSteps::PushTask(c, TaskFC99Params::kTypeId, params);
    }
    bool Step() override {
        if (!ModuleSteps::IsRunning(ModuleSteps::CurrentTask(Owner()))) Module::EnterSearchMain(TheModule());
        return true;
    }
    void Exit() override {
        StateBase::Exit();
        // Clearing secondTimer on the way out marks this pause as spent. The posture mode set here
        // is replaced by the saved one in End.
        if (TimedStatus* status = TheModule()->Status()) status->secondTimer = kNeverTime;
        SetPostureMode(Owner(), 5, -1);
    }
};

// The hub of the search. Enter picks a point and does one of three things with it: walk there,
// look around, or give it to a Task9BED. Step then watches that task. Switching to this state
// while already in it is the normal way to choose the next point, so what one pass must tell the
// next is kept in the module's searchFlags.
class SearchMainState : public StateBase {
public:
    void Enter(const void* /*argument*/) override;
    bool Step() override;
    // The points it claimed go with it.
    void Exit() override {
        StateBase::Exit();
        InteractionRecord empty;
        InteractionRecord::Init(&empty);
        Character::SetInteractionRecord(Owner(), empty, false);
    }

private:
    bool TickAfterMove(Character* c, TimedStatus* status);
};

// Walks to points scattered around the direction of the search target. With stopWhenSeen set it is
// a short look that returns to SearchMain or pauses; with 0 it is the last effort, which also
// raises the urgent report and finishes the search when it runs out.
class SearchLookAroundState : public StateBase {
public:
    void Enter(const void* argument) override;
    bool Step() override;

    int32_t maxMoves = -1;
    float spare = 0.0f;
    float turnSpread = 0.0f;
    float maxDistance = 0.0f;
    uint8_t stopWhenSeen = 1;
    // Counts points picked and, on top of that, moves that failed, so a failed move uses up two.
    uint8_t moves = 0;
    float travelled = 0.0f;
    // Despite its name this also works as an angle: each rejected point raises it by kIdleStep and
    // PickLookPoint adds it to the turn, sweeping the direction round until a point is accepted,
    // which sets it back to 0.
    float idleTime = 0.0f;

private:
    Vec4 PickLookPoint(GameTime* stamp);
};

// Takes the search target, replaces it if it cannot be reached, and asks the status about the
// resulting point. If the query succeeds and the status is active, the character walks or takes a
// short look. Otherwise the phase bits decide: with none set the point goes to a Task9BED, and the
// next entry finds the bits, looks around and clears them. Passes of the second kind therefore
// alternate between task and look-around.
void SearchMainState::Enter(const void* /*argument*/) {
    Module* module = TheModule();
    Character* c = Owner();
    TimedStatus* status = module->Status();
    // No task is pushed without a status; the next Step sees the same null and ends the search.
    if (status == nullptr) return;
    const GameTime now = module->Now();
    // The search time has run out. FinishSearch raises the stop flag and Update ends the module,
    // so no new point is chosen.
    if (status->endTime < now) {
        module->lastStatusTime = status->current.stamp + Module::kFinishBack;
        module->FinishSearch();
        return;
    }
    SearchTarget target;
    bool nearer = false;
    module->ComputeSearchTarget(&target, c, &nearer);
    Vec4 point = LocationRef::GetPosition(target.location);
    // Once a point has been handed over, a valid location is enough; before that the character
    // must also pass the navigation test.
    const bool reachable = (module->searchFlags & Module::kLookHandedOver) != 0
                               ? LocationRef::IsValid(target.location)
                               : Character::NavTestPoint(c, point, 1);
    if (!reachable) {
        TimedStatusRecord next;
        // Fallbacks in order: the first record since the target's time, the point projected to a
        // valid location, and last the position of an approach transform, which needs no valid
        // location.
        if (TimedStatus::FindFirstSince(status, target.time, &next) && LocationRef::IsValid(next.location)) {
            point = LocationRef::GetPosition(next.location);
        } else {
            const LocationRef projected = LocationRef::FromPoint(point);
            point = LocationRef::IsValid(projected) ? LocationRef::GetPosition(projected)
                                                    : Entity::ComputeApproachTransform(c, point, 1).position;
        }
    }
    // ComputeSearchTarget has already written lastPoint, but with the unadjusted place. Step
    // measures the distance to the real destination from this one.
    module->lastPoint = point;
    const GameTime elapsed = now - target.time;
    const bool queried = TimedStatus::QueryAt(status, point, nullptr, &elapsed);
    const uint8_t lookBits = Module::kQuerySucceeded | Module::kLookHandedOver;
    if (queried && TimedStatus::IsActive(status)) {
        module->lastStatusTime = Later(module->lastStatusTime, target.time);
        const CharacterVariantA* standIn = CharacterVariantA::CastAny(c);
        // Three reasons to skip the look and walk at once: the state just left is the walk-on
        // state, a search cue is still playing, or an earlier pass had already queried its point
        // with success.
        const bool walkOn =
            (module->leftState != nullptr && module->leftState->nameHash == Module::kWalkOnStateId) ||
            (standIn != nullptr && now < standIn->searchCueTime) ||
            (module->searchFlags & Module::kQuerySucceeded) != 0;
        if (walkOn) {
            // nearer becomes the move's stop flag: the character halts at the point when the
            // record following the chosen one lies closer still.
            HandOverMove(c, point, Module::kMoveController, nearer);
        } else {
            const float* look = status->settings != nullptr ? status->settings->lookValues : nullptr;
            const float a = look != nullptr ? look[0] : Module::kLookTurnSpread;
            const float b = look != nullptr ? look[1] : Module::kLookSpareValue;
            const float lowest = look != nullptr ? look[2] : Module::kLookSpareValue;
            // The second value is drawn between look[2] and look[1]: with 1 and 4, a roll of 0.5
            // gives 2.5. Without settings both ends are kLookSpareValue and the draw has no
            // effect.
            Module::EnterSearchLookAround(module,
                                          {1, RandomFloat01() * (b - lowest) + lowest, a, Module::kUnit, 1});
        }
        module->searchFlags = static_cast<uint8_t>(module->searchFlags & ~lookBits);
        return;
    }
    // Reached when the query failed or the status is inactive. The bits show that the previous
    // pass already handed a point over, so this one looks around, and clearing them lets the next
    // pass hand over again.
    if ((module->searchFlags & lookBits) != 0) {
        Module::EnterSearchLookAround(
            module, {1, RandomFloat01() * Module::kPauseSpread + Module::kUnit, Module::kPauseTurnSpread,
                     Module::kUnit, TimedStatus::IsActive(status) ? 1 : 0});
        module->searchFlags = static_cast<uint8_t>(module->searchFlags & ~lookBits);
        return;
    }
    module->searchFlags = static_cast<uint8_t>(queried ? module->searchFlags | Module::kQuerySucceeded
                                                       : module->searchFlags & ~Module::kQuerySucceeded);
    module->lastStatusTime = Later(module->lastStatusTime, target.time);
    Task9BEDParams params;
    Task9BEDParams::Init(&params);
    params.location = LocationRef::At(point);
    // After a successful query the task must leave the linked target as it is; otherwise the value
    // from Init stays.
    if (queried) params.updateLinkedTarget = 0;
    ModuleSteps::PushTask(c, Task9BEDParams::kTypeId, params);
    module->searchFlags |= Module::kLookHandedOver;
}

bool SearchMainState::Step() {
    Module* module = TheModule();
    Character* c = Owner();
    TimedStatus* status = module->Status();
    if (status == nullptr) return false;
    TaskNode* current = ModuleSteps::CurrentTask(c);
    if (current != nullptr && TaskNode::IsOfType(current, Task9BED::StaticType())) {
        if (!TaskNode::HasEnded(current)) return true;
        // Read before CancelTask, since the task may not be consulted once it has been cancelled.
        const bool failed = Failed(current);
        ModuleSteps::CancelTask(c);
        module->searchFlags = static_cast<uint8_t>(module->searchFlags & ~Module::kSearching);
        const Vec4 place = LocationRef::GetPosition(status->current.location);
        // Gives the search up when the last place fails the navigation test and also lies too far
        // above or below the character. Returning true is enough, as FinishSearch has raised the
        // stop flag that Update reads.
        if ((status->flags & TimedStatus::kHasLocation) != 0 && !Character::NavTestPoint(c, place, 0) &&
            std::fabs(place.y - ModuleSteps::WorldPosition(c).y) > Module::kHeightLimit) {
            module->FinishSearch();
            return true;
        }
        // Failure starts the long look-around, with up to three moves and stopWhenSeen 0. Success
        // enters this state again, where kLookHandedOver selects the next phase.
        if (failed) {
            Module::EnterSearchLookAround(
                module, {3, Module::kLookSpareValue, Module::kLookTurnSpread, Module::kLookDistance, 0});
        } else {
            Module::EnterSearchMain(module);
        }
        return true;
    }
    // Newer information interrupts the current walk, but only if it does not cost much. With 10
    // units left to lastPoint and a path of 12 to the new place, kNearMargin has to exceed 2 for
    // the switch.
    if (TimedStatus::IsActive(status) &&
        status->current.stamp - module->lastStatusTime > Module::kCueWindow) {
        const float nav = Character::NavDistanceTo(c, status->current.location);
        const float straight = Distance(ModuleSteps::WorldPosition(c), module->lastPoint);
        if (nav < straight + Module::kNearMargin &&
            Character::NavTestPoint(c, LocationRef::GetPosition(status->current.location), 1)) {
            Module::EnterSearchMain(module);
            return true;
        }
    }
    return TickAfterMove(c, status);
}

// Chains interaction points: while the status accepts a free one, the character goes from point to
// point. Without one, a running move goes on, a failed move ends the search, and a finished move
// leads back to SearchMain for a new target.
bool SearchMainState::TickAfterMove(Character* c, TimedStatus* status) {
    Module* module = TheModule();
    InteractionRecord candidate;
    // The point already claimed is ruled out, otherwise the character would be sent to where it
    // stands.
    const bool found =
        Character::FindFreeInteractionPoint(c, Module::kSearchPointKind, &candidate, true, nullptr, false) &&
        InteractionRecord::IsValid(&candidate) && !InteractionRecord::Equals(&candidate, &c->interaction);
    Transform placed;
    InteractionRecord::GetTransform(&candidate, &placed);
    const bool usable =
        found && TimedStatus::QueryAt(status, placed.position, nullptr, &module->lastStatusTime);

    MoveToTask* m = CurrentMove(c);
    bool reachable = false;
    const bool arrived =
        Character::UseCurrentInteractionPoint(c, Module::kSearchPointKind, &reachable, nullptr, 0);
    if (m != nullptr) {
        bool blocked = false;
        // Whether the destination can still be reached matters only before arrival, so the
        // navigation test is skipped afterwards.
        if (!arrived) {
            LocationRef destination;
            blocked =
                !Character::NavTestPoint(c, LocationRef::GetPosition(*m->GetDestination(&destination)), 1);
        }
        const bool failed = Failed(m);
        if (failed || arrived || blocked) {
            if (usable) {
                // The point is claimed before the walk starts, so the claim is in place while the
                // character is under way. Exit releases it by setting an empty record.
                Character::SetInteractionRecord(c, candidate, false);
                HandOverMove(c, placed.position, Module::kMoveController);
                return true;
            }
            // Arriving or being blocked without a next point falls through; only a failed move
            // stamps the status and ends the state.
            if (failed) {
                TimedStatus::Stamp(status, module->lastStatusTime, true);
                return false;
            }
        }
        if (!TaskNode::HasEnded(m)) {
            // This flag means that the search began without a known place. While it is set, the
            // running move is redirected to a recent location that the status accepts, and the
            // flag stays set so later ticks can follow further changes. The first tick without
            // such a location clears it, and the move then runs on undisturbed.
            if ((module->searchFlags & Module::kNoKnownPosition) == 0) return true;
            const GameTime now = module->Now();
            const LocationRef& location = status->current.location;
            const GameTime elapsed = now - status->current.stamp;
            if ((status->flags & TimedStatus::kHasLocation) != 0 &&
                now - status->current.stamp < Module::kStartBack &&
                TimedStatus::QueryAt(status, LocationRef::GetPosition(location), nullptr, &elapsed)) {
                m->SetDestination(location, 3);
                module->lastPoint = LocationRef::GetPosition(location);
                // Taking over the stamp keeps Step from treating the same information as new and
                // entering the state again.
                module->lastStatusTime = status->current.stamp;
                return true;
            }
            module->searchFlags = static_cast<uint8_t>(module->searchFlags & ~Module::kNoKnownPosition);
            return true;
        }
    }
    const ActorCoordinator* coordinator = Character::GetCoordinator(c);
    // The status is stamped only once the first Task9BED has ended, which clears kSearching, and
    // only while no live entity is filed in the group as having seen the lost one.
    if ((module->searchFlags & Module::kSearching) == 0 &&
        (coordinator == nullptr || !ActorCoordinator::FindKeyedEntity(coordinator, kSearchSeenKey).IsLive()))
        TimedStatus::Stamp(status, module->lastStatusTime, true);
    Module::EnterSearchMain(module);
    return true;
}

// Takes over its limits from the argument, so entering without one is reported and leaves the
// defaults. For the last effort it also stamps the status and raises the urgent report, unless
// that has been sent since Activate.
void SearchLookAroundState::Enter(const void* argument) {
    if (!Check(argument != nullptr, "argument != nullptr", "the look-around enters with its record")) return;
    const auto* args = static_cast<const LookAroundArgs*>(argument);
    maxMoves = args->maxMoves;
    spare = args->spare;
    turnSpread = args->turnSpread;
    maxDistance = args->maxDistance;
    stopWhenSeen = args->stopWhenSeen != 0 ? 1 : 0;
    Module* module = TheModule();
    // Set to the present, so the first cue may play as soon as the clock moves on.
    module->nextCueTime = module->Now();
    moves = 0;
    travelled = 0.0f;
    if (stopWhenSeen != 0) return;
    if (TimedStatus* status = module->Status()) TimedStatus::Stamp(status, module->lastStatusTime, false);
    if ((module->searchFlags & Module::kUrgentSent) == 0) module->ReportSearch(2);
}

// Takes the level direction to the search target, turns it about the vertical axis and goes
// kLookPointDistance along it from the character, at the target's height. The target's time is
// returned through stamp for the query that follows.
Vec4 SearchLookAroundState::PickLookPoint(GameTime* stamp) {
    Module* module = TheModule();
    Character* c = Owner();
    SearchTarget target;
    // This call also overwrites lastPoint, so GetSearchPoint reports the target itself during a
    // look-around and not the scattered point.
    module->ComputeSearchTarget(&target, c, nullptr);
    *stamp = target.time;
    const Vec4 here = ModuleSteps::WorldPosition(c);
    const Vec4 toward = LocationRef::GetPosition(target.location);
    Vec4 d{toward.x - here.x, 0.0f, toward.z - here.z, 0.0f};
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    d = length > 1e-3f ? Vec4{d.x / length, 0.0f, d.z / length, 0.0f} : kDefaultDirection;
    // With turnSpread 30, a roll of 0.75 gives 0.75 * 60 - 30 = 15; an idleTime of 10 makes it 25
    // before scaling.
    const float angle =
        (RandomFloat01() * 2.0f * turnSpread - turnSpread + idleTime) * Module::kLookAngleScale;
    const float cosA = std::cos(angle), sinA = std::sin(angle);
    // A quarter turn takes (0, 0, 1) to (1, 0, 0), and the length stays 1.
    const Vec4 turned{d.x * cosA + d.z * sinA, 0.0f, -d.x * sinA + d.z * cosA, 0.0f};
    return Vec4{here.x + turned.x * Module::kLookPointDistance, toward.y,
                here.z + turned.z * Module::kLookPointDistance, 1.0f};
}

// Each pass first looks for a reason to stop, then waits for a running move, then checks the
// limits, and only after that picks a new point. One point is tried per tick, so rejected points
// spread over several ticks.
bool SearchLookAroundState::Step() {
    Module* module = TheModule();
    Character* c = Owner();
    TimedStatus* status = module->Status();
    if (status == nullptr) return false;
    const bool hasLocation = (status->flags & TimedStatus::kHasLocation) != 0;
    const Vec4 place = LocationRef::GetPosition(status->current.location);
    if (stopWhenSeen == 0) {
        const GameTime elapsed = module->Now() - status->current.stamp;
        if (status->current.stamp < module->lastStatusTime && hasLocation &&
            TimedStatus::QueryAt(status, place, nullptr, &elapsed))
            Module::EnterSearchMain(module);
        MaybePlayCue(module, c);
        const Vec4 here = ModuleSteps::WorldPosition(c);
        // Without settings the radius is 0, and the test below then passes only for a character
        // exactly at the place. The distance ignores height.
        const float radius = status->settings != nullptr ? status->settings->searchRadius : 0.0f;
        const GameTime window = GameTime{3000} << 32;
        if (hasLocation && TimedStatus::IsActive(status) &&
            std::hypot(place.x - here.x, place.z - here.z) <= radius &&
            TimedStatus::QueryAt(status, place, nullptr, &window)) {
            Module::EnterSearchMain(module);
            return true;
        }
    }
    if (MoveToTask* move = CurrentMove(c)) {
        // A failed move costs an extra count, so a character that keeps failing reaches maxMoves
        // sooner.
        if (Failed(move)) ++moves;
        if (!TaskNode::HasEnded(move)) return true;
    }
    // Both limits must be exceeded: with maxMoves 3, four counted moves are not enough while the
    // distance covered is still within maxDistance.
    if (moves > maxMoves && travelled > maxDistance) {
        if (stopWhenSeen != 0 || TimedStatus::IsActive(status)) {
            Module::EnterSearchPause(module);
            return true;
        }
        module->FinishSearch();
        return false;
    }
    GameTime stamp = kNeverTime;
    const Vec4 point = PickLookPoint(&stamp);
    const Transform placement = Entity::ComputeApproachTransform(c, point, 1);
    ++moves;
    bool seen = false;
    // A successful query that reports the point as seen makes walking there pointless, so the
    // state changes at once.
    if (TimedStatus::QueryAt(status, placement.position, &seen, &stamp)) {
        if (seen) {
            if (stopWhenSeen != 0)
                Module::EnterSearchMain(module);
            else
                Module::EnterSearchPause(module);
            return true;
        }
        module->lastStatusTime = Later(module->lastStatusTime, stamp);
        const float straight = Distance(ModuleSteps::WorldPosition(c), placement.position);
        float nav = Module::kNavDistanceInit;
        // A point is refused when its path is too roundabout: at a straight distance of 10 and a
        // factor of 2, a path of 25 is rejected and one of 15 is walked and added to travelled.
        if (c->NavTryDistanceTo(placement.position, &nav) && straight * Module::kDetourFactor > nav) {
            travelled += nav;
            idleTime = 0.0f;
            HandOverMove(c, placement.position, Module::kLookMoveController);
            return true;
        }
    } else if (stopWhenSeen != 0 || TimedStatus::IsActive(status)) {
        Module::EnterSearchMain(module);
        return true;
    }
    idleTime += Module::kIdleStep;
    // The short looks started by SearchMain pass maxMoves 1, so their first rejected point already
    // returns there. The long look keeps turning until idleTime exceeds kIdleLimit and then
    // finishes the search.
    if (idleTime > Module::kIdleLimit || (stopWhenSeen != 0 && maxMoves < 2)) {
        if (stopWhenSeen != 0) {
            Module::EnterSearchMain(module);
            return true;
        }
        module->FinishSearch();
        return false;
    }
    return true;
}

// The report's context: the pair of the lost and the seeing entity, the lost one with its
// nearby roles when more than one member has yet to report, else the lost one alone.
void RaiseReport(CharacterVariantA* character, uint64_t event, const EntityHandle& seenBy, bool many) {
    // A live seeing entity takes precedence: many then has no influence on the context.
    const bool seen = seenBy.IsLive();
    // Two keys fit in the stack storage, so the vector never grows.
    KeyedValue inline_[32];
    LockedKeyVector values;
    values.vector.items = inline_;
    values.vector.capacity = 32;
    SortedKeyInsertResult result;
    const uint64_t keys[2] = {kSearchReporterKey, kSearchSeenValueKey};
    LockedKeyVector::InsertOrAssign(&values, &result, &keys[0], TypedValue::MakeKey(character->scriptId));
    if (seen) LockedKeyVector::InsertOrAssign(&values, &result, &keys[1], TypedValue::MakeInt(1));

    // Each context is built in place over a local of its own kind.
    EventService* service = EventService::Get();
    if (seen) {
        EventContext context;
        EventContext::ConstructForPair(&context, character->boundCharacter, seenBy, 0);
        EventService::RaiseFromContext(service, event, &context, &values, nullptr, 0);
    } else if (many) {
        EventContextWithNearby context;
        EventContext::ConstructWithNearby(&context, character->boundCharacter, 0, 1, nullptr);
        EventService::RaiseFromContext(service, event, &context, &values, nullptr, 0);
    } else {
        EventContextForEntity context;
        EventContext::ConstructForEntity(&context, character->boundCharacter, 0);
        EventService::RaiseFromContext(service, event, &context, &values, nullptr, 0);
    }
    // Freed last, because each raise above is given a pointer to these values.
    SortedKeyVector::Free(&values.vector);
}

// What the group knows: the member that has seen the lost entity, and whether more than one
// member has yet to report.
EntityHandle GroupFacts(const CharacterVariantA* character, bool* many) {
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    *many = false;
    // A character without a group counts as alone. Otherwise, of 5 members with 3 reported, 2
    // remain and many is true; with 4 reported, 1 remains and it is false.
    if (coordinator == nullptr) return EntityHandle{};
    *many = ActorCoordinator::MemberCount(coordinator) - coordinator->reportedCount > 1;
    return ActorCoordinator::FindKeyedEntity(coordinator, kSearchSeenKey);
}

}  // namespace

// Raises the lost report without needing a running module. It uses up reportByte, so the report
// goes out once until FinishSearch or End sets the byte again; a ReportSearch(0) still pending
// then finds 0 and does nothing.
void ReportSearchLost(CharacterVariantA* character) {
    if (character == nullptr || character->reportByte == 0 || !character->boundCharacter.IsLive()) return;
    character->reportByte = 0;
    bool many = false;
    const EntityHandle seenBy = GroupFacts(character, &many);
    RaiseReport(character, seenBy.IsLive() || many ? kSearchLostSeenEvent : kSearchLostAloneEvent, seenBy,
                many);
}

const StateDescriptor BehaviourModule57::kSearchApproachKnownState =
    MakeStateDescriptor<SearchApproachKnownState>("BehaviourModule57::SearchApproachKnown");
const StateDescriptor BehaviourModule57::kSearchWatchState =
    MakeStateDescriptor<SearchWatchState>("BehaviourModule57::SearchWatch");
const StateDescriptor BehaviourModule57::kSearchMainState =
    MakeStateDescriptor<SearchMainState>("BehaviourModule57::SearchMain");
const StateDescriptor BehaviourModule57::kSearchPauseState =
    MakeStateDescriptor<SearchPauseState>("BehaviourModule57::SearchPause");
const StateDescriptor BehaviourModule57::kSearchLookAroundState =
    MakeStateDescriptor<SearchLookAroundState>("BehaviourModule57::SearchLookAround");

// A state added to the module has to be listed here as well, or the reported size may be too small
// for it.
size_t BehaviourModule57::GetLargestStateSize() const {
    return std::max({sizeof(SearchApproachKnownState), sizeof(SearchWatchState), sizeof(SearchMainState),
                     sizeof(SearchPauseState), sizeof(SearchLookAroundState)});
}

// Null both before the module has an owner and for an owner without a status, so callers test the
// result once.
TimedStatus* BehaviourModule57::Status() const {
    return owner != nullptr ? owner->timedStatus : nullptr;
}

GameTime BehaviourModule57::Now() const {
    return GetOwnerClock(this)->now;
}

void BehaviourModule57::EnterSearchApproachKnown(BehaviourModule57* module) {
    StateRunner::SwitchTo(&module->runner, &kSearchApproachKnownState);
}

void BehaviourModule57::EnterSearchWatch(BehaviourModule57* module) {
    StateRunner::SwitchTo(&module->runner, &kSearchWatchState);
}

void BehaviourModule57::EnterSearchMain(BehaviourModule57* module) {
    StateRunner::SwitchTo(&module->runner, &kSearchMainState);
}

void BehaviourModule57::EnterSearchPause(BehaviourModule57* module) {
    StateRunner::SwitchTo(&module->runner, &kSearchPauseState);
}

// The one switch that carries an argument. SearchLookAroundState::Enter reads it as
// LookAroundArgs, so the type passed here and the cast there must stay the same.
void BehaviourModule57::EnterSearchLookAround(BehaviourModule57* module, const LookAroundArgs& args) {
    StateRunner::SwitchTo(&module->runner, &kSearchLookAroundState, &args, sizeof args);
}

// The point being walked to has priority over the last known place. When neither exists the result
// is false and out is left untouched.
bool BehaviourModule57::GetSearchPoint(Vec4* out) const {
    if (IsSet(lastPoint)) {
        *out = lastPoint;
        return true;
    }
    const TimedStatus* status = Status();
    if (status == nullptr || !LocationRef::IsValid(status->current.location)) return false;
    *out = LocationRef::GetPosition(status->current.location);
    return true;
}

// Forgets the followed information and starts over at the hub. The switch comes last, because
// SearchMain's Enter reads the stamp and the status that are reset here.
void BehaviourModule57::Restart() {
    if (owner != nullptr) ModuleSteps::CancelTask(owner);
    lastStatusTime = kNeverTime;
    searchFlags = static_cast<uint8_t>((searchFlags & ~kSearching) | kRestarted);
    lastPoint = kNoPosition;
    if (TimedStatus* status = Status()) TimedStatus::ResetCurrent(status);
    EnterSearchMain(this);
}

// Decides whether a search may start or go on. A pair group led by another, a visible primary
// record, a status without a linked entity, or one with neither a location nor activity rules it
// out.
bool BehaviourModule57::IsSearchEligible(Character* character) const {
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    // The group is read only under the shared lock; the verdict is kept in held so that the lock
    // is released on a single path before any return.
    registry->lock.LockShared();
    CharacterGroup* group = nullptr;
    bool held = false;
    if (CharacterGroupRegistry::FindGroupOf(registry, character, CharacterGroup::kPairKind, &group)) {
        // Key 0 means that nobody leads. The pair also blocks the search when its controller is
        // inactive and its target stamp is real but older than kGroupStampAge.
        const bool otherLeads = group->key != 0 && group->key != character->scriptId;
        const bool stale = group->linkControllerActive == 0 && group->targetStamp >= kStampFloor &&
                           Now() - group->targetStamp > kGroupStampAge;
        held = otherLeads || stale;
    }
    registry->lock.UnlockShared();
    if (held) return false;

    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(character);
    if (primary != nullptr && primary->IsVisible()) return false;
    const TimedStatus* status = character->timedStatus;
    if (status == nullptr || !status->linked.IsValid()) return false;
    // FinishSearch sets mode 2, so a finished search is not taken up again while that mode lasts,
    // except from the suspended state.
    if (status->mode == 2 && runner.GetCurrentNameHash() != kSuspendedStateId) return false;
    return (status->flags & TimedStatus::kHasLocation) != 0 || TimedStatus::IsActive(status);
}

// Starts from the status's current record and changes to the first later one if that is clearly
// nearer. mode is -1 when the current location is invalid, which Activate takes as no known place.
// Apart from filling out, it moves lastPoint to the result, unless the character has no status.
void BehaviourModule57::ComputeSearchTarget(SearchTarget* out, Character* character, bool* nearer) {
    *out = SearchTarget{};
    if (nearer != nullptr) *nearer = false;
    const TimedStatus* status = character->timedStatus;
    if (status == nullptr) return;
    const TimedStatusRecord& current = status->current;
    out->mode = LocationRef::IsValid(current.location) ? current.kind : -1;
    out->time = current.stamp;
    out->extraLocation = current.extraLocation;
    out->location = current.location;
    TimedStatusRecord candidate;
    if (TimedStatus::FindFirstSince(status, out->time, &candidate) &&
        LocationRef::IsValid(candidate.location)) {
        const float mine = CappedNavDistance(character, out->location);
        const float theirs = CappedNavDistance(character, candidate.location);
        // The margin prevents switching for small gains: with a margin of 5, a path of 20 replaces
        // one of 30, since 25 < 30, but one of 27 does not.
        if (theirs + kTargetSwitchMargin < mine) {
            out->mode = candidate.kind;
            out->time = candidate.stamp;
            out->extraLocation = candidate.extraLocation;
            out->location = candidate.location;
            TimedStatusRecord next;
            // Looks one record further: nearer is true only if a switch took place and the record
            // after the new target is closer again.
            if (nearer != nullptr && TimedStatus::FindFirstSince(status, candidate.stamp, &next) &&
                LocationRef::IsValid(next.location))
                *nearer = CappedNavDistance(character, next.location) < theirs;
        }
    }
    lastPoint = LocationRef::GetPosition(out->location);
}

// Closes the search from within a state without leaving that state: the stop flag makes the next
// Update return false. The status is stamped ahead by its scale and marked as finished, and the
// final report goes out.
void BehaviourModule57::FinishSearch() {
    searchFlags |= kStopRequested;
    Character* character = owner;
    if (TimedStatus* status = Status()) {
        const GameTime now = Now();
        TimedStatus::Stamp(status, now + ScaleSpan(status), true);
        status->mode = 2;
        const GameTime span = ScaleSpan(status);
        // A span not above kStampFloor is no real waiting time, so the timer is switched off
        // instead of being set to the present.
        status->thirdTimer = span > kStampFloor ? now + span : kNeverTime;
        if (character->knowledge != nullptr) {
            if (KnowledgeEntryBase* record =
                    ActorKnowledge::FindNewestByHandle(character->knowledge, status->linked))
                character->knowledge->Mark(record, kSearchedMark);
        }
    }
    MaybePlayCue(this, character);
    // Allows a later lost report; the final report raised next does not use up this byte.
    if (CharacterVariantA* standIn = CharacterVariantA::CastAny(character)) standIn->reportByte = 1;
    ReportSearch(3);
}

// Raises one of four reports, and only for a CharacterVariantA whose bound character is live. Type
// 0 uses up reportByte, 1 is paced by Update, 2 sets the flag that stops further timed reports,
// and 3 goes out once per activation. Except for the two timed ones, the event depends on whether
// someone has seen the entity or several members have yet to report.
void BehaviourModule57::ReportSearch(int32_t type) {
    CharacterVariantA* character = CharacterVariantA::CastAny(owner);
    if (character == nullptr || !character->boundCharacter.IsLive()) return;
    if (type == 0) {
        if (character->reportByte == 0) return;
        character->reportByte = 0;
        searchFlags = static_cast<uint8_t>(searchFlags & ~kReportPending);
    }
    bool many = false;
    const EntityHandle seenBy = GroupFacts(character, &many);
    const bool seenOrMany = seenBy.IsLive() || many;
    uint64_t event = 0;
    switch (type) {
        case 0:
            event = seenOrMany ? kSearchLostSeenEvent : kSearchLostAloneEvent;
            break;
        case 1:
            event = kPeriodicEvent;
            break;
        case 2:
            event = kUrgentEvent;
            searchFlags |= kUrgentSent;
            break;
        case 3:
            if ((onceFlags & kFinalReportSent) != 0) return;
            onceFlags |= kFinalReportSent;
            event = seenOrMany ? kFinalSeenEvent : kFinalAloneEvent;
            break;
        default:
            return;
    }
    RaiseReport(character, event, seenBy, many);
}

void BehaviourModule57::DrawDebug() const {
    const TimedStatus* status = Status();
    if (status == nullptr || !LocationRef::IsValid(status->current.location)) return;
    const Vec4 place = LocationRef::GetPosition(status->current.location);
    constexpr uint32_t kColour = 0xffc04000;
    DebugDraw::Sphere(place, 0.5f, kColour);
    char text[256];
    std::snprintf(text, sizeof text, "search: %.1f s left",
                  static_cast<double>(status->endTime - Now()) * kClockToSeconds);
    DebugDraw::Text(place, text, kColour);
}

// Stricter than Update, which does not ask for an active status: a running search may outlast the
// activity as long as the status has a location. The eligibility test must stay first, as it rules
// out a null status.
bool BehaviourModule57::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    return IsSearchEligible(character) && TimedStatus::IsActive(character->timedStatus);
}

bool BehaviourModule57::Update(Character* character) {
    if ((searchFlags & kStopRequested) != 0) return false;
    if (!IsSearchEligible(character)) {
        // Raising the flag makes the stop final for this run, even if the character becomes
        // eligible again before End.
        searchFlags |= kStopRequested;
        return false;
    }
    if (!IsIdle(this)) return false;
    StateRunner::Sync(&runner);
    TimedStatus* status = Status();
    const GameTime now = Now();
    // A pending lost report holds back the timed ones. It waits for a group stamp newer than the
    // last lost report and for a primary record that is not being tracked.
    if ((searchFlags & kReportPending) != 0) {
        const ActorCoordinator* coordinator = Character::GetCoordinator(character);
        const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(character);
        if (coordinator != nullptr &&
            ActorCoordinator::GetGroupStamp(coordinator) > coordinator->lostReportStamp &&
            (primary == nullptr || !primary->IsTracked()))
            ReportSearch(0);
    } else if ((searchFlags & kUrgentSent) == 0 && status != nullptr) {
        const double remaining = static_cast<double>(status->endTime - now) * kClockToSeconds;
        // The urgent report has priority near the end, and once sent it also silences the periodic
        // one, since this branch needs kUrgentSent clear.
        if (remaining < kUrgentSeconds) {
            ReportSearch(2);
        } else if (remaining < kReportWindowSeconds && nextReportTime < now) {
            ReportSearch(1);
            // The random share keeps the members of a group from reporting in step: the gap lies
            // between kReportBase and kReportBase + kReportSpread seconds.
            nextReportTime = now + Seconds(RandomFloat01() * kReportSpread + kReportBase);
        }
    }
    CharacterVariantA* standIn = CharacterVariantA::CastAny(character);
    // Past the end time, a CharacterVariantA goes through a closing phase here. The first pass
    // stamps the cue and raises the final report, the following ones wait for kCueHold to pass,
    // and then the search stops with its second timer armed.
    if (standIn == nullptr || status == nullptr || status->endTime >= now) return true;
    GameTime& cue = standIn->searchCueStamp;
    if (cue >= kStampFloor && now - cue < kCueWindow) {
        if (now - cue <= kCueHold) return true;
        searchFlags |= kStopRequested;
        TimedStatus::Stamp(status, now + ScaleSpan(status), true);
        TimedStatus::ArmTimer(status, &status->secondTimer, ScaleSpan(status));
        return false;
    }
    cue = now;
    ReportSearch(3);
    return true;
}

// Prepares the flags and times of a new run, settles how long the search lasts and picks the first
// state. The state is entered only after lastStatusTime and searchFlags are set, because
// SearchMain reads both.
void BehaviourModule57::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    SetEntityPoseScalar(character, kSearchPose);
    searchFlags = static_cast<uint8_t>(searchFlags & ~kUrgentSent);
    onceFlags = static_cast<uint8_t>(onceFlags & ~kFinalReportSent);
    const GameTime now = Now();
    nextReportTime = now + kFirstReportDelay;
    // Must be read before the posture changes, since End restores this value.
    savedPostureMode = character->postureMode;
    SetPostureMode(character, 1, -1);
    TimedStatus* status = Status();
    if (status == nullptr) {
        searchFlags |= kStopRequested;
        return;
    }
    if (status->endTime > now) {
        // A search whose end is still far off gets the short duration, one that is about to end
        // the long one.
        status->searchDuration =
            Seconds(status->endTime - now > kShortSearchAhead ? kSearchShortSeconds : kSearchLongSeconds);
    } else {
        TimedStatus::GetDuration(status, &status->searchDuration);
        const ActorCoordinator* coordinator = Character::GetCoordinator(character);
        if (coordinator != nullptr && coordinator->debugReports != 0)
            DebugReport::Post(ModuleSteps::WorldPosition(character), "search: no end time");
        TimedStatus::Stamp(status, status->current.stamp - kStartBack, true);
    }
    if (character->behaviourState != nullptr)
        character->behaviourState->flags |= BehaviourStateRecord::kModuleRan;
    // Neither FinishSearch nor End lowers this flag, so it would otherwise carry over from the
    // previous run and stop the new one in its first Update.
    searchFlags = static_cast<uint8_t>(searchFlags & ~kStopRequested);
    CharacterVariantA* standIn = CharacterVariantA::CastAny(character);
    if (standIn != nullptr && standIn->searchCueTime < now)
        CharacterVariantA::PlayCue(standIn, standIn->searchStartCue, kSearchKey, 2);

    SearchTarget target;
    ComputeSearchTarget(&target, character, nullptr);
    lastStatusTime = Later(lastStatusTime, target.time);
    searchFlags |= kSearching;
    // Read after the status may have been stamped above, so it reflects the end time the search
    // really starts with.
    const bool ended = status->endTime < now;
    searchFlags = static_cast<uint8_t>(ended && target.mode == -1 ? searchFlags | kNoKnownPosition
                                                                  : searchFlags & ~kNoKnownPosition);
    if ((searchFlags & kNoKnownPosition) != 0) PostEvent(character, kNoPositionEvent);
    PostEvent(character, kStartEvent);

    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(character);
    const bool inCue = standIn != nullptr && now < standIn->searchCueTime;
    // Newest information first: an unseen primary record updated after the search target is walked
    // to directly. With no known place the character pauses, unless a cue is playing, and in all
    // other cases SearchMain chooses.
    if (primary != nullptr && !primary->IsVisible() && LastUpdateOf(primary) > target.time)
        EnterSearchApproachKnown(this);
    else if ((searchFlags & kNoKnownPosition) != 0 && !inCue)
        EnterSearchPause(this);
    else
        EnterSearchMain(this);
    // The lost report is left pending only when the search began after its end time and a report
    // is still owed; Update raises it when the group's stamp allows.
    const bool report = ended && standIn != nullptr && standIn->reportByte != 0;
    searchFlags = static_cast<uint8_t>(report ? searchFlags | kReportPending : searchFlags & ~kReportPending);
}

// Tells a find from a search that ran out or was interrupted. Seeing the entity clears the end
// time and permits a new report. A status still active is left alone, without an end event, so the
// search can be taken up again.
void BehaviourModule57::End(Character* character) {
    TimedStatus* status = Status();
    CharacterVariantA* standIn = CharacterVariantA::CastAny(character);
    const GameTime now = Now();
    auto found = [&](const char* text) {
        DebugReport::Post(ModuleSteps::WorldPosition(character), text);
        if (standIn != nullptr) standIn->reportByte = 1;
        if (status != nullptr) status->endTime = kNeverTime;
    };
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(character);
    if (primary != nullptr && primary->IsVisible()) {
        found("search: found");
        // The stamp moves forward by at most kFoundCap and not past the present.
        if (primary->Kind == 4 && status != nullptr)
            TimedStatus::Stamp(status, std::min(now, status->current.stamp + kFoundCap), false);
    }
    const KnowledgeEntryBase* secondary = Character::GetSecondaryKnowledgeRecord(character);
    if (secondary != nullptr && secondary->Kind == 1) found("search: found by the second record");
    // From here on GetSearchPoint falls back to the status's own location.
    lastPoint = kNoPosition;
    ModuleSteps::CancelTask(character);

    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    const WorldEntity* keyed = coordinator != nullptr
                                   ? ActorCoordinator::FindKeyedEntity(coordinator, kSearchKey).Resolve()
                                   : nullptr;
    // The old posture is not restored while the group's search key names this very character.
    if (coordinator == nullptr || keyed != character) SetPostureMode(character, savedPostureMode, -1);
    SetEntityPoseScalarOne(character);
    if (status == nullptr || TimedStatus::IsActive(status)) return;
    PostEvent(character, kEndEvent);
    if (standIn != nullptr) standIn->reportByte = 1;
    status->endTime = kNeverTime;
}

uint64_t BehaviourModule57::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // Only raises the flag; the next Update ends the module, and the next Activate lowers the flag
    // again.
    searchFlags |= kStopRequested;
    return 0;
}

// Filed under its slot, so a character whose type lists slot 57 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule57>(57);
