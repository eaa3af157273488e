// The steering, component-action, repeated-action and watching tasks.

#include "tasks/action_tasks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/action_driver.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character_component_table.h"
#include "components/slot_components.h"
#include "engine/actors/entity_actions.h"
#include "engine/core/log.h"
#include "engine/motion/motion_mode.h"
#include "engine/navigation/locomotion.h"
#include "engine/points/point_table.h"
#include "engine/render/debug_draw.h"
#include "gameplay/handle_record.h"
#include "navigation/target_slots.h"
#include "tasks/character_reads.h"
#include "tasks/controller_slots.h"
#include "tasks/task8888.h"

namespace {

// Filled in by the registration below; each StaticType hands its own descriptor to Built.
TaskTypeDescriptor g_task78BB{};
TaskTypeDescriptor g_taskFC99{};
TaskTypeDescriptor g_task718D{};
TaskTypeDescriptor g_task9ECA{};
// The initialiser runs once, during static initialisation, and exists for its side effect. Each
// entry ties a type id to its Create function, the sizes of node and parameters, and the id of the
// parent type, so a new task type needs its own Register call here.
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_task78BB, "Task78BB", Task78BB::kTypeId, &Task78BB::Create,
                               sizeof(Task78BB), sizeof(Task78BBParams), MovementTask::kTypeId);
    TaskTypeRegistry::Register(&g_taskFC99, "TaskFC99", TaskFC99::kTypeId, &TaskFC99::Create,
                               sizeof(TaskFC99), sizeof(TaskFC99Params), kTaskNodeTypeId);
    TaskTypeRegistry::Register(&g_task718D, "Task718D", Task718D::kTypeId, &Task718D::Create,
                               sizeof(Task718D), sizeof(Task718DParams), StateTask::kTypeId);
    TaskTypeRegistry::Register(&g_task9ECA, "Task9ECA", Task9ECA::kTypeId, &Task9ECA::Create,
                               sizeof(Task9ECA), sizeof(Task9ECAParams), StateTask::kTypeId);
    return true;
}();

constexpr Vec4 kDefaultForward{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kUpAxis{0.0f, 1.0f, 0.0f, 0.0f};
// Compared with a squared length, so it stands for a length of 0.001.
constexpr float kSmallSquared = 1.0e-6f;
constexpr float kDefaultBlend = 0.2f;
constexpr float kMarkerRadius = 0.5f;
constexpr int32_t kActionCountdown = 2;

// Looks the owner up afresh at each call and may give null, which is why callers test the result
// before they use it.
Character* OwnerOf(const TaskNode* node) {
    return CastToCharacter(TaskNode::ResolveOwner(node));
}

// Adds the bit and leaves hints that are already set alone.
void SetHint(Character* character, uint8_t bit) {
    uint8_t* hints = LocomotionHintsOf(character);
    *hints = static_cast<uint8_t>(*hints | bit);
}

// ---- Task718D's states ----

class ActState : public TaskState {
public:
    // Runs on each return from the turn state as well, so the action is pushed anew and the
    // countdown starts over. The number of actions done is kept in the node and survives the
    // change.
    void OnEntry(const void*) override {
        ShowName();
        countdown = kActionCountdown;
        auto* node = static_cast<Task718D*>(Node());
        TaskNode::PushSubTask(node, Task8888::kTypeId, &node->params.action);
    }
    bool Tick() override {
        auto* node = static_cast<Task718D*>(Node());
        Character* character = OwnerOf(node);
        // A negative limit means no limit. With a limit of 3 the node completes once three actions
        // have been counted since the start; the comparison is unsigned, so a negative count would
        // complete it too.
        if (node->params.countLimit >= 0 && static_cast<uint32_t>(Task718D::GetActionCount(node)) >=
                                                static_cast<uint32_t>(node->params.countLimit)) {
            TaskNode::Complete(node);
            return true;
        }
        // Two ticks pass after entry before the aim is looked at: the countdown goes 2, 1, 0 and
        // the third tick makes the first check.
        if (countdown > 0) {
            --countdown;
        } else if (character != nullptr && Task8888::UpdateAim(character)) {
            node->EnterTurnState();
            // Leaves right after asking for the switch, so the checks below don't act on a state
            // that is being left.
            return true;
        }
        // When the action ends by itself, its result id becomes the result of this node.
        if (node->subTask != nullptr && TaskNode::GetStatus(node->subTask) == kTaskFinished) {
            TaskNode::Finish(node, node->subTask->resultId);
            return false;
        }
        // A movement that ended short is left alone; otherwise it is stopped only while the
        // character has a current target.
        if (character == nullptr || Locomotion::EndedShort(EntityOf(character))) return true;
        // No target record of ours carries a mode, so a current one is never in mode 4.
        if (CurrentTargetOf(character) != nullptr) Locomotion::Stop(EntityOf(character), Task718D::StopBlend);
        return true;
    }
    // Ends the action before the turn state pushes its own sub-task.
    void Exit() override { TaskNode::EndSubTask(Node()); }

    int32_t countdown = 0;
};

class ActTurnState : public TaskState {
public:
    void OnEntry(const void*) override {
        ShowName();
        auto* node = static_cast<Task718D*>(Node());
        Task5E3EParams turn;
        Task5E3EParams::Init(&turn);
        turn.mode = Task5E3EParams::kTurnToPoint;
        if (Character* character = OwnerOf(node)) ViewDirectionOf(character, &turn.point);
        TaskNode::PushSubTask(node, Task5E3E::kTypeId, &turn);
    }
    bool Tick() override {
        auto* node = static_cast<Task718D*>(Node());
        // Goes back to acting when the turn has no sub-task left or its status has bit 0x2 set.
        if (node->subTask == nullptr || (TaskNode::GetStatus(node->subTask) & 0x2) != 0)
            node->EnterInitialState();
        return true;
    }
    void Exit() override { TaskNode::EndSubTask(Node()); }
};

// The descriptors are what EnterInitialState and EnterTurnState hand to the runner.
const StateDescriptor kActState = MakeStateDescriptor<ActState>("Task718D::ActState");
const StateDescriptor kActTurnState = MakeStateDescriptor<ActTurnState>("Task718D::TurnState");

// ---- Task9ECA's state ----

class WatchState : public TaskState {
public:
    // Takes the apply flag, the driver and the controller first, and adds the target slot last.
    // Each early return leaves out only what comes after it, and Exit checks for each part
    // separately.
    void OnEntry(const void*) override {
        ShowName();
        Character* character = OwnerOf(Node());
        if (character == nullptr) return;
        if (ControllerSlots* slots = ControllerSlotsOf(character)) ControllerSlots::SetApplyFlag(slots, true);
        ActionDriver* driver = DriverOf(character);
        if (driver != nullptr) ActionDriver::Start(driver);
        // Combined with OR because activation returns false when the watch controller is already
        // current. A plain assignment would then forget that this task had put it there, and OnEnd
        // would not reset the slot.
        static_cast<Task9ECA*>(Node())->slotActive |=
            static_cast<uint8_t>(ActivateWatchController(character));
        const BehaviourStateRecord* record = BehaviourStateOf(character);
        // A behaviour record with a target object, or a target point whose w is above zero, makes
        // the slot of watch points unnecessary.
        if (record != nullptr && (record->targetObject != nullptr || record->targetPoint.w > 0.0f)) return;
        if (TargetSlotsOf(character) == nullptr) return;
        // The area is a member of the state and not a local, so the address passed to Add stays
        // valid as long as the state does.
        area.radius = Task9ECA::kRadius;
        area.centre = EntityOf(character)->transform.position;
        area.forward = Transform::Rotate(&EntityOf(character)->transform, kDefaultForward);
        TargetSlots::Add(TargetSlotsOf(character), kWatchSlotKey, Task9ECA::kCapacity, 0,
                         &Task9ECA::FillTargets, &area);
    }
    bool Tick() override {
        Character* character = OwnerOf(Node());
        if (character == nullptr) return true;
        // No turn is requested while the entity is busy or has this state flag; the next tick
        // looks again.
        if (WorldEntity* entity = EntityOf(character);
            Entity::QueryStateFlagE(entity) || Entity::IsBusy(entity, 0))
            return true;
        Vec4 view;
        ViewDirectionOf(character, &view);
        // Height is dropped so that the character turns about the vertical axis only.
        view.y = 0.0f;
        view.w = 0.0f;
        // A view straight up or down has no horizontal part left and falls back to the default
        // forward. The negated form also catches a NaN, for which a plain "less or equal" test
        // would be false.
        if (!(Dot3(view, view) > kSmallSquared)) view = kDefaultForward;
        Locomotion::FacingQuery query;
        Quat::FromDirection(&query.rotation, view, kUpAxis, Quat::kAboutUp);
        query.level = Entity::QueryStateLevel(EntityOf(character));
        // Already facing the right way, so no new turn request is made.
        if (Locomotion::IsFacingRotation(EntityOf(character), query)) return true;
        Transform probe;
        ProbeTransformOf(character, &probe);
        // Only the rotation is replaced; the position stays the one the probe gave.
        probe.rotation = query.rotation;
        Locomotion::TurnRequest request;
        request.blend = kDefaultBlend;
        Locomotion::TurnToTransform(EntityOf(character), probe, request);
        return true;
    }
    // Gives back what OnEntry took, apart from the controller in slot 2, which the task itself
    // resets in OnEnd after this has run.
    void Exit() override {
        Character* character = OwnerOf(Node());
        if (character == nullptr) return;
        if (ControllerSlots* slots = ControllerSlotsOf(character))
            ControllerSlots::SetApplyFlag(slots, false);
        if (ActionDriver* driver = DriverOf(character)) ActionDriver::Stop(driver);
        if (TargetSlotsOf(character) == nullptr) return;
        int32_t index = -1;
        TargetSlots::Entry* slot = TargetSlots::Find(TargetSlotsOf(character), kWatchSlotKey, &index);
        // There is no slot when OnEntry returned before adding one.
        if (slot == nullptr) return;
        // The reservations are 128 bits in two 64-bit words, so bit 70 is bit 6 of word 1.
        for (int32_t bit = 0; bit < 128; ++bit) {
            if ((slot->reserved[bit / 64] >> (bit % 64) & 1u) == 0) continue;
            // With five targets, bit 3 stands for the point index stored in entry 3. Without
            // targets, or from bit 5 on, the bit's number is itself taken as the point index.
            const uint16_t point = slot->targets != nullptr && bit < slot->count
                                       ? slot->targets[bit].pointIndex
                                       : static_cast<uint16_t>(bit);
            // One hold is released per reserved bit, and before the slot goes, because the point
            // indices are read from it.
            PointTable::Release(GetPointTable(), point, 1);
        }
        TargetSlots::ReleaseSlot(TargetSlotsOf(character), index);
    }

    static ActionDriver* DriverOf(const Character* character) {
        const CharacterComponentTable* table = ComponentTableOf(character);
        return table != nullptr ? table->GetActionDriver() : nullptr;
    }
    // True when it put a controller into slot 2.
    static bool ActivateWatchController(Character* character) {
        ControllerRequest request;
        // Without the feature the drift controller is requested, and no check is made for what is
        // already current.
        if (!CanCharacterUseFeature(character)) {
            request.type = kDriftController;
            return ActivateControllerSlot(character, 2, request, kDefaultBlend);
        }
        // Stays 0 when the character has no controller slots, so the comparison below works on a
        // defined value.
        uint64_t current = 0;
        if (ControllerSlots* slots = ControllerSlotsOf(character))
            ControllerSlots::GetCurrentTypeB(slots, &current);
        // False means that this call placed nothing, so the caller doesn't mark the slot as its
        // own on the strength of it.
        if (current == kWatchController) return false;
        request.type = kWatchController;
        return ActivateControllerSlot(character, 2, request, kDefaultBlend);
    }

    Task9ECA::WatchArea area{};
};

const StateDescriptor kWatchState = MakeStateDescriptor<WatchState>("Task9ECA::WatchState");

}  // namespace

// Tells the caller whether the controller was placed; callers keep that answer as their mark of
// having a slot to reset. On refusal nothing is changed in either bank.
bool ActivateControllerSlot(Character* character, int32_t slot, const ControllerRequest& request,
                            float duration) {
    if (!CanCharacterUseControllerSlot(character, slot, request) || ControllerSlotsOf(character) == nullptr)
        return false;
    ControllerSlots::ActivateInBothBanks(ControllerSlotsOf(character), slot, request, duration);
    return true;
}

// Resets the slot only when the task's mark is set and then clears the mark, so a second call does
// nothing and a controller the task didn't place is left alone.
void ResetOwnControllerSlot(Character* character, int32_t slot, uint8_t* active) {
    if (*active == 0) return;
    ResetControllerSlotOf(character, slot);
    *active = 0;
}

// ---- Task78BB ----

Task78BB::Task78BB(const Task78BBParams* record) : MovementTask(kTypeId) {
    // Defaults come first, so a null record leaves a usable parameter set.
    Task78BBParams::Init(&params);
    if (record != nullptr) params = *record;
}

Task78BB::Task78BB(uint64_t typeId) : MovementTask(typeId) {
    // The type id goes to the base and to the parameters alike, so both carry the same one.
    Task78BBParams::Init(&params, typeId);
}

Task78BB::~Task78BB() = default;

TaskNode* Task78BB::Create(const void* params, void* memory) {
    return CreateTaskNode<Task78BB, Task78BBParams>(params, memory);
}

const TaskTypeDescriptor* Task78BB::StaticType() {
    return TaskTypeRegistry::Built(&g_task78BB);
}

// The request is marked as pending before the attempt to issue it. If no character can be found
// the mark stays, and a later Update can issue the request.
void Task78BB::OnStart() {
    TaskNode::OnStart();
    changed = 1;
    controllerActive = 0;
    ApplyControllerRequest(params.controllerRequest);
    IssueMoveRequest();
}

void Task78BB::OnEnd() {
    TaskNode::OnEnd();
    if (Character* character = OwnerOf(this)) ResetOwnControllerSlot(character, 3, &controllerActive);
}

// Changes made by the setters are sent only while the movement state lies between idle and
// stopped; in other states they wait with the mark set. Being in such a state for longer than the
// limit finishes the task as stuck, and that test comes before any pending change.
void Task78BB::Update() {
    Character* character = OwnerOf(this);
    if (character == nullptr) return;
    const int32_t state = Locomotion::GetMoveState(EntityOf(character));
    if (state >= Locomotion::kIdle && state <= Locomotion::kStopped) {
        if (Locomotion::GetStateTime(EntityOf(character)) > kStateLimit) {
            TaskNode::Finish(this, kSteerStuck);
        } else if (changed != 0) {
            IssueMoveRequest();
        }
    } else if (state == Locomotion::kFailed) {
        TaskNode::Finish(this, kSteerFailed);
    }
}

void Task78BB::IssueMoveRequest() {
    Character* character = OwnerOf(this);
    if (character == nullptr) return;
    // One request carries the whole parameter set, so several setter calls between two updates
    // lead to a single new movement.
    Locomotion::MoveTowards(EntityOf(character), params.targetPosition, params.settings);
    if (params.hasFacingPoint != 0) {
        WorldEntity::SetFocusPoint(EntityOf(character), params.facingPoint);
    } else {
        // Tells the locomotion that there is no point to face, in place of setting a focus point.
        SetHint(character, kHintNoFocus);
    }
    changed = 0;
}

// The default type means giving slot 3 back. For other types a refusal leaves controllerActive as
// it was, so a controller placed earlier is still reset when the task ends.
void Task78BB::ApplyControllerRequest(const ControllerRequest& request) {
    Character* character = OwnerOf(this);
    if (character == nullptr) return;
    if (request.type == kDefaultControllerType) {
        ResetControllerSlotOf(character, 3);
        controllerActive = 0;
        return;
    }
    if (!ActivateControllerSlot(character, 3, request, StopBlend)) return;
    controllerActive = 1;
}

// Marks a change even when the position is the same, unlike the mode and integer setters, which
// ignore an equal value.
Vec4 Task78BB::SetTargetPosition(const Vec4& position) {
    params.targetPosition = position;
    changed = 1;
    return position;
}

void Task78BB::SetMoveMode(int32_t mode) {
    // An equal value returns early, so calling this repeatedly doesn't restart the movement.
    if (params.settings.moveMode == mode) return;
    params.settings.moveMode = mode;
    changed = 1;
}

int32_t Task78BB::GetMoveMode() const {
    return params.settings.moveMode;
}

void Task78BB::SetIntSettingA(int32_t value) {
    if (params.settings.intSettingA == value) return;
    params.settings.intSettingA = value;
    changed = 1;
}

int32_t Task78BB::GetIntSettingA() const {
    return params.settings.intSettingA;
}

void Task78BB::SetIntSettingB(int32_t value) {
    if (params.settings.intSettingB == value) return;
    params.settings.intSettingB = value;
    changed = 1;
}

int32_t Task78BB::GetIntSettingB() const {
    return params.settings.intSettingB;
}

void Task78BB::SetGroupStateHash(uint64_t hash) {
    if (params.settings.groupStateHash == hash) return;
    params.settings.groupStateHash = hash;
    changed = 1;
}

uint64_t* Task78BB::GetGroupStateHash(uint64_t* out) const {
    *out = params.settings.groupStateHash;
    return out;
}

void Task78BB::SetFacingPoint(const Vec4& point) {
    params.facingPoint = point;
    params.hasFacingPoint = 1;
    changed = 1;
}

// Leaves the output untouched when it returns false, so callers must check the result.
bool Task78BB::GetFacingPoint(Vec4* out) const {
    if (params.hasFacingPoint == 0) return false;
    *out = params.facingPoint;
    return true;
}

void Task78BB::ClearFacingPoint() {
    // The stored point stays but is ignored while the flag is 0.
    params.hasFacingPoint = 0;
    changed = 1;
}

// ---- TaskFC99 ----

TaskFC99::TaskFC99(const TaskFC99Params* record) {
    // The node is constructed by an explicit call here, paired with the Destroy call in the
    // destructor.
    TaskNode::Construct(this, kTypeId);
    TaskFC99Params::Init(&params);
    if (record != nullptr) params = *record;
}

TaskFC99::~TaskFC99() {
    TaskNode::Destroy(this);
}

TaskNode* TaskFC99::Create(const void* params, void* memory) {
    return CreateTaskNode<TaskFC99, TaskFC99Params>(params, memory);
}

const TaskTypeDescriptor* TaskFC99::StaticType() {
    return TaskTypeRegistry::Built(&g_taskFC99);
}

// Tries the reasons for refusal one after another and finishes with the first that applies, each
// with its own result. The component is looked up first and is null without a character, so the
// lines after that check can use the character freely.
void TaskFC99::OnStart() {
    Character* character = OwnerOf(this);
    CharacterComponent4* component = character != nullptr ? CharacterComponent4::Of(character) : nullptr;
    if (component == nullptr) return TaskNode::Finish(this, kActionNoComponent);
    if (Entity::IsExcluded(EntityOf(character))) return TaskNode::Finish(this, kActionExcluded);
    if (IsCharacterBlockingCommands(character)) return TaskNode::Finish(this, kActionBlocked);
    if (IsCharacterBusy(character)) return TaskNode::Finish(this, kActionBusy);
    TaskNode::OnStart();
    if ((params.options & 0x20) != 0) {
        ControllerRequest request;
        request.hasParams = 1;
        request.type = kActionController;
        // The target travels as raw bytes inside the controller's parameters, so its size must fit
        // that buffer.
        std::memcpy(request.params, &params.target, sizeof(params.target));
        slotActive = static_cast<uint8_t>(ActivateControllerSlot(character, 2, request, StopBlend));
    }
    ComponentActionRequest request;
    // Option bits 0x01, 0x04 and 0x08 become flags 0x20, 0x40 and 0x80, and option 0x10 becomes
    // bit 0x01 of flagsB. Options of 0x0D thus give flags 0xE0 and flagsB 0.
    request.flags = static_cast<uint8_t>(((params.options & 0x01) != 0 ? 0x20 : 0) |
                                         ((params.options & 0x04) != 0 ? 0x40 : 0) |
                                         ((params.options & 0x08) != 0 ? 0x80 : 0));
    request.flagsB = (params.options & 0x10) != 0 ? 0x01 : 0;
    request.value = params.requestFloat;
    request.size = 4;
    request.id = params.requestId;
    request.key = params.requestKey;
    request.keyValue = params.requestValue;
    request.vector = params.requestVector;
    request.byte = params.requestByte;
    request.secondVector = params.secondVector;
    bool started = component->Start(params.target, params.actionKind, request);
    // A second attempt is made only when option bits 0x01 and 0x02 are both set. With options 0x03
    // the first try has flags 0x20 and flagsB 0, the second flags 0 and flagsB 1.
    if (!started && (params.options & 0x03) == 0x03) {
        request.flags = static_cast<uint8_t>(request.flags & ~0x20);
        request.flagsB |= 0x01;
        started = component->Start(params.target, params.actionKind, request);
    }
    if (started) return;
    // A refused start may still leave the component active, so that is cancelled before the task
    // finishes.
    if (component->IsActive()) component->Cancel();
    DebugDraw::Sphere(EntityOf(character)->transform.position, kMarkerRadius, kMarkerColour);
    DebugDraw::Text(EntityOf(character)->transform.position, "action refused", kMarkerColour);
    TaskNode::Finish(this, kActionRefused);
}

// Completes as soon as the component is gone, inactive or no longer running; these cases are not
// told apart in the result.
void TaskFC99::Update() {
    Character* character = OwnerOf(this);
    const CharacterComponent4* component =
        character != nullptr ? CharacterComponent4::Of(character) : nullptr;
    if (component == nullptr || !component->IsActive() || !component->IsRunning()) TaskNode::Complete(this);
}

void TaskFC99::OnEnd() {
    TaskNode::OnEnd();
    Character* character = OwnerOf(this);
    if (character == nullptr) return;
    ResetOwnControllerSlot(character, 2, &slotActive);
    CharacterComponent4* component = CharacterComponent4::Of(character);
    // The component may be active without running, which already completes the task in Update, so
    // such an action is cancelled here too.
    if (component != nullptr && component->IsActive()) component->Cancel();
}

// ---- Task718D ----

Task718D::Task718D(const Task718DParams* record) : StateTask(kTypeId) {
    Task718DParams::Init(&params);
    if (record != nullptr) params = *record;
}

Task718D::~Task718D() = default;

TaskNode* Task718D::Create(const void* params, void* memory) {
    return CreateTaskNode<Task718D, Task718DParams>(params, memory);
}

const TaskTypeDescriptor* Task718D::StaticType() {
    return TaskTypeRegistry::Built(&g_task718D);
}

// The owner's counter is running on from before the task, so the value at the start is subtracted:
// 7 at the start and 9 now make 2 actions.
int32_t Task718D::GetActionCount(const Task718D* node) {
    return Entity::GetActionCount(TaskNode::ResolveOwner(node)) - node->startCount;
}

void Task718D::OnStart() {
    TaskNode::OnStart();
    Character* character = OwnerOf(this);
    // Taken before the runner starts, because the first state compares the count with the limit.
    startCount = Entity::GetActionCount(EntityOf(character));
    if (character != nullptr) {
        const ControllerRequest request = params.action.request;
        slotActive = static_cast<uint8_t>(ActivateControllerSlot(character, 2, request, kDefaultBlend));
        WorldEntity* entity = EntityOf(character);
        Entity::SetMotionMode(entity, params.actionMode, -1.0f);
        // Without a target record or with one not in mode 4 (ours carry no mode): the movement
        // stops unless it ended short.
        if (!Locomotion::EndedShort(entity)) Locomotion::Stop(entity, kDefaultBlend);
    }
    // Last, because entering the first state pushes the action, which should find the controller
    // and motion mode in place.
    StartRunner();
}

void Task718D::OnEnd() {
    TaskNode::OnEnd();
    StopRunner();  // the state's exit runs now, while the character is still there
    Character* character = OwnerOf(this);
    if (character == nullptr) return;
    if (HandleRecord* record = HandleRecordOf(character)) HandleRecord::Stop(record);
    ResetOwnControllerSlot(character, 2, &slotActive);
}

// Answers only the count message; other messages pass with their result unchanged.
void Task718D::OnMessage(NamedMessage* message) {
    if (message->id != kActionCountMessage) return;
    message->result = TypedValue::MakeInt(GetActionCount(this));
}

size_t Task718D::GetStateBlockSize() const {
    // The block must be large enough for each state the runner can switch to, so a new state has
    // to be added to this list.
    return std::max({size_t{40}, sizeof(ActState), sizeof(ActTurnState)});
}

void Task718D::EnterInitialState() {
    StateRunner::SwitchTo(&runner, &kActState);
}

void Task718D::EnterTurnState() {
    StateRunner::SwitchTo(&runner, &kActTurnState);
}

// ---- Task9ECA ----

Task9ECAParams* Task9ECAParams::Init(Task9ECAParams* params) {
    *params = Task9ECAParams{};
    return params;
}

Task9ECA::Task9ECA(const Task9ECAParams* record) : StateTask(kTypeId) {
    // Without a record the member keeps its own default.
    if (record != nullptr) type = record->type;
}

TaskNode* Task9ECA::Create(const void* params, void* memory) {
    return CreateTaskNode<Task9ECA, Task9ECAParams>(params, memory);
}

const TaskTypeDescriptor* Task9ECA::StaticType() {
    return TaskTypeRegistry::Built(&g_task9ECA);
}

void Task9ECA::OnStart() {
    TaskNode::OnStart();
    // The item is equipped before the watch state is entered.
    if (Character* character = OwnerOf(this)) EquipSuitableItemOf(character, 1);
    StartRunner();
}

void Task9ECA::OnEnd() {
    TaskNode::OnEnd();
    StopRunner();  // the watch state's exit gives back what its entry took
    // Follows the state's exit, so the driver and the target slot are already given back when the
    // controller goes.
    if (Character* character = OwnerOf(this)) ResetOwnControllerSlot(character, 2, &slotActive);
}

size_t Task9ECA::GetStateBlockSize() const {
    return std::max(size_t{64}, sizeof(WatchState));
}

void Task9ECA::EnterInitialState() {
    StateRunner::SwitchTo(&runner, &kWatchState);
}

// Thins out the points near the centre by a repeating count. The record keeps its counters between
// calls of one query, so the outcome depends on the order in which points are offered.
bool Task9ECA::AcceptPoint(void* record, uint16_t index) {
    auto* filter = static_cast<FilterRecord*>(record);
    const PointEntry* entry = PointTable::Find(GetPointTable(), index);
    if (entry == nullptr) return false;
    // The w of the filter's centre holds the radius, so it is cleared in this copy to keep a plain
    // position.
    Vec4 centre = filter->centre;
    centre.w = 0.0f;
    Vec4 position = entry->position;
    position.w = 0.0f;
    // Points at or beyond the radius are accepted without being counted.
    if (DistanceSquared3(position, centre) >= filter->centre.w * filter->centre.w) return true;
    const int32_t kind = PointEntry::Kind(entry) == 1 ? 0 : 1;
    // The count starts at 0, so the first point of a group is rejected and then one per period.
    // For kind 1 with period 10 these are the 1st, 11th and 21st; other kinds use period 5 and
    // lose the 1st, 6th and 11th.
    const bool rejected = filter->count[kind] % filter->period[kind] == 0;
    ++filter->count[kind];
    return !rejected;
}

// Matches the callback that WatchState passes to the target slots, with the state's area as the
// last argument. It returns how many entries were filled.
int32_t Task9ECA::FillTargets(TargetEntry* entries, int32_t capacity, void* area) {
    const auto* watch = static_cast<const WatchArea*>(area);
    // Starts from zero at each call, so the counting pattern doesn't carry over from an earlier
    // fill.
    FilterRecord filter{};
    filter.centre = watch->centre;
    filter.centre.w = watch->radius;
    filter.period[0] = 10;
    filter.period[1] = 5;
    uint16_t found[kCapacity];
    // Bounded by both the caller's entries and the local array, since either may be the smaller.
    const int32_t limit = capacity < kCapacity ? capacity : kCapacity;
    const int32_t count =
        PointTable::Query(GetPointTable(), watch->centre, watch->radius, &AcceptPoint, &filter, found, limit);
    for (int32_t i = 0; i < count; ++i) {
        // Resets the whole entry first, so fields that aren't set below hold their defaults and
        // nothing from an earlier fill.
        entries[i] = TargetEntry{};
        entries[i].flags = 0;
        entries[i].pointIndex = found[i];
        entries[i].kind = kWatchPointKind;
        entries[i].weight = -1.0f;
    }
    return count;
}
