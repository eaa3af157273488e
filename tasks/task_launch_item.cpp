/*
 * Lets a developer pick a task from a fixed table of commands and start it on a character. A
 * button press either moves the current index, clears the character's controller or runs the
 * current command, which fills a parameter record from the chosen position or target and pushes it
 * to that controller. In the alternative mode the buttons go to the command's ExtraButton instead.
 * The commands are constant objects without changing state, so the selection lives in the menu
 * item alone.
 */
#include "tasks/task_launch_item.h"

#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/core/fixed_string.h"
#include "tasks/move_to_task.h"
#include "tasks/task4dbd.h"
#include "tasks/task69b1.h"
#include "tasks/task8176.h"
#include "tasks/task_controller.h"
#include "tasks/task_types.h"
#include "tasks/taskf192.h"

// The group state the launch commands hand their movement tasks.
uint64_t LaunchGroupStateHash = 0;

namespace {

// The common end of the commands: a character without a controller is refused here. Each task is
// pushed with mode 0, and the commands ignore the result.
bool PushForDeveloper(Character* character, uint64_t type, const void* params, size_t size) {
    if (character == nullptr || character->taskController == nullptr) return false;
    return TaskControllerBase::Push(character->taskController, 0, type, params, size);
}

// The move-to command's walk to the position.
void FillLaunchMove(MoveToTaskParams* params, Character* character, const Vec4& position) {
    params->destination = Character::ResolveLocation(character, position);
    params->settings.groupStateHash = LaunchGroupStateHash;
    params->settings.intSettingB = 1;
}

// Init runs before FillLaunchMove because it writes the defaults that the fill then partly
// replaces.
class MoveToCommand : public TaskLaunchCommand {
public:
    MoveToCommand() : TaskLaunchCommand("move to") {}
    void Execute(Character* character, WorldEntity* target, const Vec4& position) const override {
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params);
        FillLaunchMove(&params, character, position);
        // The developer selection names no engine object yet, so the target is not followed.
        (void)target;
        PushForDeveloper(character, MoveToTask::kTypeId, &params, sizeof(params));
    }
};

// The same walk, acting with the default item action on the way.
class MoveAndActCommand : public TaskLaunchCommand {
public:
    MoveAndActCommand() : TaskLaunchCommand("69B1") {}
    void Execute(Character* character, WorldEntity*, const Vec4& position) const override {
        Task69B1Params params;
        Task69B1Params::Init(&params);
        // Only the embedded walk is filled in; the rest of the record keeps its Init values.
        FillLaunchMove(&params.move, character, position);
        PushForDeveloper(character, Task69B1::kTypeId, &params, sizeof(params));
    }
};

// A command whose task takes no record.
class PlainCommand : public TaskLaunchCommand {
public:
    PlainCommand(const char* name, uint64_t type) : TaskLaunchCommand(name), type(type) {}
    void Execute(Character* character, WorldEntity*, const Vec4&) const override {
        // A null record with size 0 leaves the task to its own defaults.
        PushForDeveloper(character, type, nullptr, 0);
    }
    uint64_t type;
};

// Limits a command to one character variant. Step passes over it for other characters, and
// OnButton asks again before running it.
class VariantCCommand : public PlainCommand {
public:
    using PlainCommand::PlainCommand;
    bool Accepts(const Character* character) const override {
        return CharacterVariantC::CastAny(const_cast<Character*>(character)) != nullptr;
    }
};

// Turns toward the position, given in the character's frame.
class TurnCommand : public TaskLaunchCommand {
public:
    TurnCommand() : TaskLaunchCommand("5E3E") {}
    void Execute(Character* character, WorldEntity*, const Vec4& position) const override {
        // The transform is read below, before PushForDeveloper makes its own null check.
        if (character == nullptr) return;
        Task5E3EParams params;
        Task5E3EParams::Init(&params);
        params.mode = Task5E3EParams::kTurnToPoint;
        // Takes the offset from the character and undoes its rotation. A character at (10,0,0)
        // that faces +x, with the position at (15,0,0), has the offset (5,0,0), which becomes
        // (0,0,5): five units straight ahead.
        params.point =
            Transform::InverseRotate(&character->transform, position - character->transform.position);
        // The point is an offset, not a world position, so it carries no w.
        params.point.w = 0.0f;
        PushForDeveloper(character, Task5E3E::kTypeId, &params, sizeof(params));
    }
};

// Hands the slot-4 component an action at the position.
class ActionCommand : public TaskLaunchCommand {
public:
    ActionCommand() : TaskLaunchCommand("FC99") {}
    void Execute(Character* character, WorldEntity*, const Vec4& position) const override {
        TaskFC99Params params;
        TaskFC99Params::Init(&params);
        params.target = position;
        // Replaces the kind that Init chose; the target is passed on in world space.
        params.actionKind = 2;
        PushForDeveloper(character, TaskFC99::kTypeId, &params, sizeof(params));
    }
};

// Steers along the unit direction to the position, in the character's frame.
class SteerCommand : public TaskLaunchCommand {
public:
    static constexpr float kSmallDistance = 1.0e-3f;
    static constexpr Vec4 kDefaultDirection{0.0f, 0.0f, 1.0f, 0.0f};

    SteerCommand() : TaskLaunchCommand("78BB") {}
    void Execute(Character* character, WorldEntity*, const Vec4& position) const override {
        if (character == nullptr) return;
        Vec4 direction = position - character->transform.position;
        direction.w = 0.0f;
        const float length = Length3(direction);
        // Avoids dividing by a length near zero when the position is the character's own. An
        // offset of (3,0,4) has length 5 and becomes (0.6,0,0.8). Height is not removed, so a
        // higher position tilts the direction upward.
        direction = length > kSmallDistance ? direction * (1.0f / length) : kDefaultDirection;
        Task78BBParams params;
        Task78BBParams::Init(&params);
        // Holds a unit direction in the character's frame here, not a point in the world.
        params.targetPosition = Transform::InverseRotate(&character->transform, direction);
        params.settings.groupStateHash = LaunchGroupStateHash;
        params.hasFacingPoint = 0;
        PushForDeveloper(character, Task78BB::kTypeId, &params, sizeof(params));
    }
};

// Places an object at the position for the character to use.
class PlaceAndUseCommand : public TaskLaunchCommand {
public:
    PlaceAndUseCommand() : TaskLaunchCommand("CB93") {}
    void Execute(Character* character, WorldEntity*, const Vec4& position) const override {
        TaskCB93Params params;
        TaskCB93Params::Init(&params);
        params.position = position;
        params.useMode = 1;
        PushForDeveloper(character, TaskCB93::kTypeId, &params, sizeof(params));
    }
};

// Sends the character to act at a surface toward the position.
class SurfaceSpotCommand : public TaskLaunchCommand {
public:
    SurfaceSpotCommand() : TaskLaunchCommand("9BED") {}
    void Execute(Character* character, WorldEntity*, const Vec4& position) const override {
        // The character is needed to resolve the location, which happens before the check in
        // PushForDeveloper.
        if (character == nullptr) return;
        Task9BEDParams params;
        Task9BEDParams::Init(&params);
        params.location = Character::ResolveLocation(character, position);
        // Makes the task's probe also pass the location on as the linked target of a variant A
        // character.
        params.updateLinkedTarget = 1;
        PushForDeveloper(character, Task9BED::kTypeId, &params, sizeof(params));
    }
};

// Has the character go along with the target entity's own object; with the previous button in
// the alternative mode, moves the running follow task's target point to the position.
class FollowObjectCommand : public TaskLaunchCommand {
public:
    FollowObjectCommand() : TaskLaunchCommand("4DBD") {}
    void Execute(Character* character, WorldEntity* target, const Vec4&) const override {
        // Only the target matters to this command; the position is not used. A target that owns no
        // object still starts the task, with kNone as the id.
        if (target == nullptr) return;
        const EngineObject* object = ObjectId::FindOwnedBy(target->GetHandle());
        Task4DBDParams params;
        Task4DBDParams::Init(&params);
        params.objectId = object != nullptr ? object->id : ObjectId::kNone;
        params.settings.moveMode = 0;
        params.settings.intSettingB = 0;
        params.settings.groupStateHash = LaunchGroupStateHash;
        PushForDeveloper(character, Task4DBD::kTypeId, &params, sizeof(params));
    }
    // Changes the running task in place instead of pushing a new one, so following goes on without
    // a restart.
    void ExtraButton(int32_t button, Character* character, WorldEntity*,
                     const Vec4& position) const override {
        if (button != TaskLaunchItem::kPreviousButton || character == nullptr ||
            character->taskController == nullptr)
            return;
        TaskNode* current = TaskControllerBase::GetCurrentState(character->taskController);
        // The type check is what makes the static_cast below valid; another current task is left
        // alone.
        if (current == nullptr || !TaskNode::IsOfType(current, Task4DBD::StaticType())) return;
        Task4DBD::SetTargetLocation(static_cast<Task4DBD*>(current),
                                    Character::ResolveLocation(character, position));
    }
};

// The move-to walk to the position with its interactions on the way.
class MoveWithInteractionCommand : public TaskLaunchCommand {
public:
    MoveWithInteractionCommand() : TaskLaunchCommand("8176") {}
    void Execute(Character* character, WorldEntity*, const Vec4& position) const override {
        Task8176Params params;
        Task8176Params::Init(&params);
        FillLaunchMove(&params.move, character, position);
        // With both flags cleared the walk is given neither a start point nor a facing point, only
        // the destination.
        params.move.hasStartPoint = 0;
        params.move.hasFacingPoint = 0;
        PushForDeveloper(character, Task8176::kTypeId, &params, sizeof(params));
    }
};

// Uses the usable object nearest the position until the use is released.
class UseObjectCommand : public TaskLaunchCommand {
public:
    static constexpr float kSearchRadius = 5.0f;

    UseObjectCommand() : TaskLaunchCommand("F192") {}
    void Execute(Character* character, WorldEntity*, const Vec4& position) const override {
        TaskF192Params params;
        // Searches within 5 units of the position, not of the character. The duration is set
        // afterwards so that it replaces the one from the record's initialisation.
        TaskF192Params::InitNearest(&params, character, position, kSearchRadius, 0);
        params.useDuration = UseUntilReleased;
        PushForDeveloper(character, TaskF192::kTypeId, &params, sizeof(params));
    }
};

// Plays the item action and releases the linked object toward the position.
class ReleaseCommand : public TaskLaunchCommand {
public:
    ReleaseCommand() : TaskLaunchCommand("E1F4") {}
    void Execute(Character* character, WorldEntity*, const Vec4& position) const override {
        TaskE1F4Params params;
        TaskE1F4Params::Init(&params);
        // Passed on in world space, unlike the point of the turn command.
        params.targetPoint = position;
        PushForDeveloper(character, TaskE1F4::kTypeId, &params, sizeof(params));
    }
};

// These objects live as long as the program, so the table below can hold plain pointers to them.
const MoveToCommand kMoveTo;
const SurfaceSpotCommand k9BED;
const MoveWithInteractionCommand k8176;
const UseObjectCommand kF192;
const MoveAndActCommand k69B1;
const PlainCommand k718D("718D", Task718D::kTypeId);
const VariantCCommand k1D63("1D63", Task1D63::kTypeId);
const TurnCommand k5E3E;
const ActionCommand kFC99;
const ReleaseCommand kE1F4;
const PlaceAndUseCommand kCB93;
const PlainCommand k12C1("12C1", Task12C1::kTypeId);
const FollowObjectCommand k4DBD;
const PlainCommand k5B10("5B10", Task5B10::kTypeId);
const SteerCommand k78BB;

// The order here is the order in which the next and previous buttons go through the commands. Too
// many entries do not compile, but too few leave null pointers at the end that Step and OnButton
// would use, so kCommandCount has to change with the list.
const TaskLaunchCommand* const kCommands[TaskLaunchItem::kCommandCount] = {
    &kMoveTo, &k9BED, &k8176, &kF192, &k69B1, &k718D, &k1D63, &k5E3E,
    &kFC99,   &kE1F4, &kCB93, &k12C1, &k4DBD, &k5B10, &k78BB,
};

}  // namespace

// By default a command suits any character, null included; a command with limits overrides this.
bool TaskLaunchCommand::Accepts(const Character* /*character*/) const {
    return true;
}

// Both actions do nothing by default, so a command overrides just those it supports.
void TaskLaunchCommand::Execute(Character*, WorldEntity*, const Vec4&) const {}

void TaskLaunchCommand::ExtraButton(int32_t, Character*, WorldEntity*, const Vec4&) const {}

TaskLaunchItem::TaskLaunchItem() : MenuCustomItem("tasks"), commands(kCommands) {}

void TaskLaunchItem::Step(const Character* character, int32_t delta) {
    // One lap at most: when no command accepts the character the index comes back to where
    // it started.
    for (int32_t tried = 0; tried < count; ++tried) {
        // Adding count keeps the left side from going negative, since % in C++ keeps the sign.
        // With 15 commands, stepping back from 0 gives (0 + 15 - 1) % 15 = 14, and stepping on
        // from 14 gives 30 % 15 = 0.
        current = (current + count + delta) % count;
        if (commands[current]->Accepts(character)) return;
    }
}

void TaskLaunchItem::OnButton(int32_t button, Character* character, WorldEntity* target,
                              const Vec4& position) {
    const TaskLaunchCommand* command = commands[current];
    // Checked before the switch, so in this mode the clear, run, previous and next actions are out
    // of reach and each button goes to the command.
    if (IsMenuFlagSet(kAlternativeModeFlag)) {
        command->ExtraButton(button, character, target, position);
        return;
    }
    switch (button) {
        case kClearButton:
            if (character != nullptr && character->taskController != nullptr)
                TaskControllerBase::Clear(character->taskController);
            return;
        case kRunButton:
            // Asked again here because the character may differ from the one the command was
            // chosen for, and because Step can come to rest on a command that refuses it.
            if (command->Accepts(character)) command->Execute(character, target, position);
            return;
        case kPreviousButton:
            Step(character, -1);
            return;
        case kNextButton:
            Step(character, 1);
            return;
        default:
            return;
    }
}

// Follows the same split as OnButton: in the alternative mode each button shows the current
// command's label. For an unknown button label stays null and the text is not touched.
void TaskLaunchItem::GetLabel(int32_t button, FixedString* text) const {
    const TaskLaunchCommand* command = commands[current];
    const char* label = nullptr;
    if (IsMenuFlagSet(kAlternativeModeFlag)) {
        label = command->Label();
    } else if (button == kClearButton) {
        label = "clear";
    } else if (button == kPreviousButton) {
        label = "previous";
    } else if (button == kNextButton) {
        label = "next";
    } else if (button == kRunButton) {
        label = command->Label();
    }
    // Appends to what the text already holds. The label goes through %s so that a percent sign in
    // it is not taken as a format.
    if (label != nullptr) text->AppendFormat("%s", label);
}
