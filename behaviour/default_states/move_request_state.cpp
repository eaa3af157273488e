#include "behaviour/default_states/default_module_state.h"

#include <algorithm>

#include "behaviour/character_reads.h"
#include "behaviour/follow_record.h"
#include "character/character_fwd.h"
#include "character/class/character_flags.h"
#include "character/class/character_records.h"
#include "character/class/pose_values.h"
#include "engine/data/named_place.h"
#include "engine/tasks/task_node.h"
#include "engine/world/world.h"
#include "targeting/look/target_request.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"

namespace DefaultModuleStates {
namespace {

// Request kinds state 9 moves for; any other kind there makes the default choice.
constexpr int32_t kMoveKinds[] = {2, 5, 7, 11, 12};
// Kinds whose destination is the request's position block; the others start where the
// character stands.
constexpr int32_t kPositionKinds[] = {2, 7, 11};
// The look at the distinguished character a move asks for.
constexpr GameTime kMoveLookDuration = GameTime{2} << 32;
constexpr int32_t kMoveLookPriority = 2;
// A request vector no longer than this gives no facing.
constexpr float kNoFacingSquared = 1e-6f;
constexpr int32_t kPlaceKind = 5, kFollowKind = 7;
constexpr int32_t kGaitKinds[] = {11, 12};

template <size_t N>
bool IsOneOf(int32_t value, const int32_t (&list)[N]) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// 9 (kinds 2, 5, 7, 11, 12): moves to the request's destination with a move-to task, plans
// again when the move failed and ends the request once it arrived.
class MoveRequestState : public DefaultModuleState {
public:
    GameTime stamp = 0;
    uint8_t requestOption = 0;

    void Enter(const void*) override {
        Character* character = GetCharacter();
        requestOption = ControlOf(character)->keepArrivalBit;
        destination_ = Destination(character);
        hasFacing_ = Facing(character, &facing_);
        SetOverrideIdOf(character, ControlOf(character)->overrideId);
        SetEntityPoseScalarOne(EntityOf(character));
        stamp = kNeverTime;
        PushMove();
    }
    bool Tick() override {
        Character* character = GetCharacter();
        EvaluateSelectionSetOf(character);
        if (!IsOneOf(ControlOf(character)->reason, kMoveKinds)) {
            ChooseDefault();
            return true;
        }
        if (requestOption == 0) MarkArrival(character, destination_);
        // A move that was refused, or that completed and is gone already, leaves no task.
        const TaskNode* task = CurrentTask(character);
        if (task == nullptr || TaskNode::GetStatus(task) == kTaskCompleted) {
            EndRequest();
            MarkRequestServed(character);
            return false;
        }
        if (TaskNode::GetStatus(task) == kTaskFinished) PushMove();
        return true;
    }
    // The move is the state's; the locomotion controller it asked for goes with it.
    void Exit() override { EndMoveRequestState(GetCharacter()); }

private:
    // Kinds 2, 7 and 11 go to the request's position block, kind 5 to the named place's
    // approach, the others start where the character stands; a named place that is not
    // filed leaves the character where it is.
    static Vec4 Destination(const Character* character) {
        const CharacterControlRecord& control = *ControlOf(character);
        if (IsOneOf(control.reason, kPositionKinds)) return control.placement.position;
        if (control.reason == kPlaceKind) {
            if (const NamedPlace* place = NamedPlace::Find(control.nameId)) return place->approach.position;
        }
        return EntityOf(character)->transform.position;
    }
    // The way the character is to face once there: the request's vector for kinds 2, 7 and 11
    // (a zero vector, as a path request without a sign gives, asks for none), the named
    // place's approach facing for kind 5, and for kind 12 its turn vector, which the request
    // keeps in the character's frame.
    static bool Facing(const Character* character, Vec4* out) {
        const CharacterControlRecord& control = *ControlOf(character);
        Vec4 facing{};
        if (IsOneOf(control.reason, kPositionKinds)) {
            facing = control.direction;
        } else if (control.reason == kPlaceKind) {
            const NamedPlace* place = NamedPlace::Find(control.nameId);
            if (place == nullptr) return false;
            facing = Transform::Forward(&place->approach);
        } else {
            facing = Transform::Rotate(&EntityOf(character)->transform, control.vectorArg4);
        }
        facing.w = 0.0f;
        if (Dot3(facing, facing) <= kNoFacingSquared) return false;
        *out = facing;
        return true;
    }
    // Kinds 11 and 12 take the request's gait; a kind-7 follow of a live entity takes it from
    // the follow record the request names, which also scales the pose and may say to stand.
    FollowChoice ChooseGait(Character* character) const {
        const CharacterControlRecord& control = *ControlOf(character);
        FollowChoice choice;
        if (control.reason == kGaitKinds[0] || control.reason == kGaitKinds[1]) {
            choice.gait = control.gait;
            return choice;
        }
        const Vec4 d = destination_ - EntityOf(character)->transform.position;
        const float distance = Length3(d);
        const FollowRecord* record = control.reason == kFollowKind && ControlHandleOf(character).IsLive()
                                         ? FollowRecord::Find(control.nameId)
                                         : nullptr;
        if (record == nullptr) return choice;
        choice = FollowRecord::Choose(record, distance);
        // The entry set the scalar to 1; each re-plan scales that, not the last scale.
        SetEntityPoseScalar(EntityOf(character), choice.poseScale);
        return choice;
    }
    // Standing: an aim task (aimed when an aim byte is set; not pushed again while one runs)
    // when the first move option or an aim byte is set, else a stand.
    void PushStand() const {
        Character* character = GetCharacter();
        if (ControlOf(character)->moveOptions[0] == 0 && !HasAimByte(character)) {
            Push(character, 1, Task1D63::kTypeId, nullptr, 0);
            return;
        }
        if (RunsTask(character, Task718D::kTypeId)) return;
        Task718DParams params;
        Task718DParams::Init(&params);
        if (HasAimByte(character)) params.action.request = AimRequest(character);
        PushTask(character, params);
    }
    // First move option without aim: a walk with an action; with an aim byte the same walk
    // aimed (not pushed again while one runs); then the second and third move options' tasks;
    // otherwise a plain move. Then the character looks at the distinguished character unless
    // an override priority rules its look.
    void PushMove() const {
        Character* character = GetCharacter();
        const FollowChoice choice = ChooseGait(character);
        if (choice.stand) {
            PushStand();
        } else {
            PushWalk(character, choice.gait);
        }
        if (OverridePriorityOf(character) == kNoOverridePriority)
            TargetRequest::SetToDistinguishedCharacter(TargetRequestOf(character), character,
                                                       &kMoveLookDuration, kMoveLookPriority,
                                                       &TargetRequest::kDefaultLimits, 0);
    }
    void PushWalk(Character* character, int32_t gait) const {
        const CharacterControlRecord& control = *ControlOf(character);
        MoveToTaskParams move;
        MoveToTaskParams::Init(&move, 0);
        move.destination = LocationRef::At(destination_);
        move.settings.modeValue = gait;
        if (hasFacing_) {
            move.settings.direction = facing_;
            move.settings.hasDirection = 1;
        }
        const bool aims = HasAimByte(character);
        if (aims || control.moveOptions[0] != 0) {
            if (aims && RunsTask(character, Task69B1::kTypeId)) return;
            Task69B1Params params;
            Task69B1Params::Init(&params);
            params.move.destination = move.destination;
            params.move.settings = move.settings;
            if (aims) params.action.request = AimRequest(character);
            PushTask(character, params);
            return;
        }
        if (control.moveOptions[1] != 0) {
            Task8176Params params;
            Task8176Params::Init(&params);
            params.move = move;
            PushTask(character, params);
            return;
        }
        if (control.moveOptions[2] != 0) {
            Task78BBParams params;
            Task78BBParams::Init(&params);
            params.targetPosition = destination_;
            PushTask(character, params);
            return;
        }
        PushTask(character, move);
    }

    Vec4 destination_{};
    Vec4 facing_{};
    bool hasFacing_ = false;
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<MoveRequestState>("move");
const DefaultStateRegistration kFiled{9, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
