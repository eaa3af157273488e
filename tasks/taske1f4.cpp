/*
 * Plays a character's item action and, at a marked moment of the clip, releases the entity linked
 * to it toward a target point. OnStart records in flags whether the character is linked, and the
 * states choose by it between the link component and the action driver. The play state starts the
 * action and waits until it is no longer busy. The watch state then makes the release and
 * completes the task once the performer is idle. A release that cannot start leads to the end
 * state, which stops the action and finishes with a result code.
 */
#include "tasks/taske1f4.h"

#include <algorithm>

#include "character/character_fwd.h"
#include "character/class/action_driver.h"
#include "character/class/character_component_table.h"
#include "components/character_component2.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/navigation/locomotion.h"
#include "engine/world/entity_state.h"
#include "events/event_service.h"
#include "tasks/action_tasks.h"
#include "tasks/character_reads.h"

namespace {

TaskTypeDescriptor g_taskE1F4{};
// Registration is a side effect of initialising this constant, so it runs during static
// initialisation, without a call from elsewhere.
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_taskE1F4, "TaskE1F4", TaskE1F4::kTypeId, TaskE1F4::Create, sizeof(TaskE1F4),
                               sizeof(TaskE1F4Params), StateTask::kTypeId);
    return true;
}();

TaskE1F4* NodeOf(const TaskState* state) {
    return static_cast<TaskE1F4*>(state->Node());
}

CharacterComponent2* LinkComponentOf(const Character* character) {
    return dynamic_cast<CharacterComponent2*>(OwnerComponentOf(character, 2));
}

ActionDriver* DriverOf(const Character* character) {
    const CharacterComponentTable* table = ComponentTableOf(character);
    return table != nullptr ? table->GetActionDriver() : nullptr;
}

// The link component while the character is linked and has one, else null: the action is
// then the driver's.
CharacterComponent2* LinkedPerformer(const TaskE1F4* node, const Character* character) {
    return node->IsLinked() ? LinkComponentOf(character) : nullptr;
}

// The action driver's end of the action (linked or not): idle once nothing plays. Without a
// driver nothing plays.
bool DriverIdle(const Character* character) {
    const ActionDriver* driver = DriverOf(character);
    return driver == nullptr || !ActionDriver::IsRunning(driver);
}

// While watching and ending: the link component, or the table's state object that says the
// character is ready again (none: nothing holds it).
bool PerformerIdle(const TaskE1F4* node, const Character* character) {
    if (node->IsLinked()) {
        const CharacterComponent2* link = LinkComponentOf(character);
        // A linked character without a link component counts as idle here. The driver is not
        // asked, although the play state would have used it for such a character.
        return link == nullptr || !CharacterComponent2::IsBusy(link);
    }
    const CharacterComponentTable* table = ComponentTableOf(character);
    const ActionStateObject* state = table != nullptr ? table->GetActionStateObject() : nullptr;
    return state == nullptr || state->IsReady();
}

// Whether the playing clip has reached its release event by the end of this frame. Without a
// playing clip there is no event to wait for.
bool ReachedReleaseEvent(const TaskE1F4* node, const Character* character) {
    AnimationComponent* animation = Entity::GetAnimationComponent(EntityOf(character));
    const AnimGraph* graph = animation != nullptr ? AnimationComponent::GetGraph(animation) : nullptr;
    const AnimState* state = graph != nullptr ? graph->activeState : nullptr;
    if (state == nullptr || state->clipDuration <= 0.0f) return true;
    bool found = false;
    const AnimClip* clip = AnimationComponent::GetResource(animation, state->clipKey);
    // The event time is turned into a share of the clip, the unit of normalisedTime. The default
    // of -1 stays negative after the division and so selects the fallback below.
    float event =
        AnimClip::FindEventTime(clip, TaskE1F4::kReleaseClipEvent, -1.0f, &found) / state->clipDuration;
    if (event < 0.0f) {
        LogWarning("%s: the release clip has no release event; releasing at its middle",
                   NameTextOf(character));
        event = TaskE1F4::kFallbackEventShare;
    }
    const float step = static_cast<float>(TimeToSeconds(TaskNode::GetClock(node)->elapsed));
    // The frame's step is added so that the release falls in the frame that crosses the event, not
    // the one after it. For a 2 second clip with its event at 1.2 seconds the share is 0.6. A 0.1
    // second frame adds 0.05, so the test passes once normalisedTime is above 0.55.
    return event < step * (TaskE1F4::kStepFactor / state->clipDuration) + state->normalisedTime;
}

class PlayState : public TaskState {
public:
    bool Tick() override {
        TaskE1F4* node = NodeOf(this);
        Character* character = node->OwnerCharacter();
        if (character == nullptr) return true;
        // While the character is blocked, started keeps its value, so an action not yet begun
        // starts on the first tick after the block.
        if (IsCharacterActionBlocked(character)) return false;
        CharacterComponent2* link = LinkedPerformer(node, character);
        if (started == 0) {
            // Set once and not cleared in this state, so later ticks only poll the performer.
            started = 1;
            if (link != nullptr) {
                CharacterComponent2::UpdateLinkedTransform(link, true);
            } else if (ActionDriver* driver = DriverOf(character)) {
                ActionDriver::StartWithFlag(driver, 1);
            }
        }
        // Polled in the same tick as the start, so a character with neither link component nor
        // driver moves on to the watch state at once.
        const bool busy = link != nullptr ? CharacterComponent2::IsBusy(link) : !DriverIdle(character);
        if (!busy) node->EnterWatchState();
        return true;
    }

    uint8_t started = 0;
};

class WatchState : public TaskState {
public:
    bool Tick() override {
        TaskE1F4* node = NodeOf(this);
        Character* character = node->OwnerCharacter();
        if (character == nullptr) return true;
        if (IsCharacterActionBlocked(character)) return false;
        // The delay is tested first, so the clip is not examined, and no warning is logged, before
        // kWatchDelay has passed. Without a playing clip the release follows as soon as the delay
        // is over.
        if (released == 0 && TaskNode::Now(node) - startTime >= TaskE1F4::kWatchDelay &&
            ReachedReleaseEvent(node, character)) {
            // Marked before the attempt, so the release is tried once, whatever its outcome.
            released = 1;
            EquipFirstItemOfKind4Of(character, 0);
            // The node's own point is passed, so calls to SetTargetPoint made up to now are
            // honoured. On failure the released event is not raised and the idle test below is
            // skipped.
            if (!StartLinkedReleaseOf(character, &node->params.targetPoint, node->params.releaseMode)) {
                node->EnterEndState(TaskE1F4::kNothingReleased);
                return true;
            }
            if (EventService* service = EventService::Get())
                EventService::RaiseForEntity(service, TaskE1F4::kReleasedEvent,
                                             EntityOf(character)->GetHandle(), nullptr,
                                             EventInstanceHandle::None, nullptr, 0);
        }
        // This test does not depend on released: an action that is over before its release event
        // also completes the task.
        if (PerformerIdle(node, character)) {
            TaskNode::Complete(node);
            return false;
        }
        return true;
    }

    uint8_t released = 0;
};

class EndState : public TaskState {
public:
    void OnEntry(const void* argument) override {
        TaskState::OnEntry(argument);
        TaskE1F4* node = NodeOf(this);
        Check(argument != nullptr && node->runner.enteredArgumentSize >= sizeof(result), "argument size >= 8",
              "the end state takes the result to finish with");
        // Copied before the owner is looked up, so the code is kept even when there is no
        // character to stop.
        result = *static_cast<const uint64_t*>(argument);
        const Character* character = node->OwnerCharacter();
        if (character == nullptr) return;
        ActionDriver* driver = DriverOf(character);
        // Unlinked, the driver is stopped outright. Linked, it is ended only if the link component
        // exists and its refresh returned true.
        if (!node->IsLinked()) {
            if (driver != nullptr) ActionDriver::Stop(driver);
            return;
        }
        CharacterComponent2* link = LinkComponentOf(character);
        if (link == nullptr || !CharacterComponent2::RefreshLinkedParamA(link)) return;
        if (driver != nullptr) ActionDriver::End(driver);
    }
    bool Tick() override {
        TaskE1F4* node = NodeOf(this);
        const Character* character = node->OwnerCharacter();
        if (character == nullptr) return true;
        if (IsCharacterActionBlocked(character)) return false;
        if (!PerformerIdle(node, character)) return true;
        TaskNode::Finish(node, result);
        return false;
    }

    uint64_t result = 0;
};

constexpr StateDescriptor kPlayState = MakeStateDescriptor<PlayState>("TaskE1F4::PlayState");
constexpr StateDescriptor kWatchState = MakeStateDescriptor<WatchState>("TaskE1F4::WatchState");
constexpr StateDescriptor kEndState = MakeStateDescriptor<EndState>("TaskE1F4::EndState");

}  // namespace

TaskE1F4Params* TaskE1F4Params::Init(TaskE1F4Params* params) {
    *params = TaskE1F4Params{};
    return params;
}

TaskE1F4::TaskE1F4(const TaskE1F4Params* record) : StateTask(kTypeId) {
    TaskE1F4Params::Init(&params);
    if (record != nullptr) params = *record;
}

TaskNode* TaskE1F4::Create(const void* params, void* memory) {
    return CreateTaskNode<TaskE1F4, TaskE1F4Params>(params, memory);
}

const TaskTypeDescriptor* TaskE1F4::StaticType() {
    return TaskTypeRegistry::Built(&g_taskE1F4);
}

Character* TaskE1F4::OwnerCharacter() const {
    return CastAnyToCharacter(TaskNode::ResolveOwner(this));
}

size_t TaskE1F4::GetStateBlockSize() const {
    // The states take turns in one block, so a new state class has to be added to this list, or it
    // may not fit.
    return std::max({kStateBlockSize, sizeof(PlayState), sizeof(WatchState), sizeof(EndState)});
}

void TaskE1F4::StartRunner() {
    // Eight bytes is the argument size that EnterEndState passes and EndState::OnEntry requires.
    StartRunnerWith(sizeof(uint64_t));
}

void TaskE1F4::OnStart() {
    TaskNode::OnStart();
    flags = params.option != 0 ? kOption : 0;
    if (Character* character = OwnerCharacter()) {
        // Our target records carry no mode: a current one counts as mode 0.
        if (CurrentTargetOf(character) != nullptr) flags |= kLinked;
        ActionDriver* driver = DriverOf(character);
        if (driver != nullptr && (!IsCharacterReadyToAct(character) || IsCharacterVetoedByLink(character)))
            ActionDriver::Reset(driver);
        if (!IsLinked()) Locomotion::Stop(EntityOf(character), kStopBlend);
        const ControllerRequest request{0, kSlotController, {}};
        ActivateControllerSlot(character, kControllerSlot, request, -1.0f);
    }
    // Comes last because the play state picks its performer through IsLinked, so flags must be
    // settled before the runner starts.
    StartRunner();
}

void TaskE1F4::OnEnd() {
    StateTask::OnEnd();
    StopRunner();
    Character* character = OwnerCharacter();
    if (character == nullptr) return;
    // Undoes the slot activation made in OnStart. It stands before the early return below, so
    // unlinked characters get it too.
    ResetControllerSlotOf(character, kControllerSlot);
    AnimationComponent* animation = Entity::GetAnimationComponent(EntityOf(character));
    const AnimGraph* graph = animation != nullptr ? AnimationComponent::GetGraph(animation) : nullptr;
    if (!IsLinked() || AnimGraph::IsBlocked(graph)) return;
    if (CharacterComponent2* link = LinkComponentOf(character)) link->Start(EntityOf(character), 1);
}

void TaskE1F4::EnterPlayState() {
    StateRunner::SwitchTo(&runner, &kPlayState);
}

void TaskE1F4::EnterWatchState() {
    StateRunner::SwitchTo(&runner, &kWatchState);
}

void TaskE1F4::EnterEndState(uint64_t result) {
    StateRunner::SwitchTo(&runner, &kEndState, &result, sizeof(result));
}
