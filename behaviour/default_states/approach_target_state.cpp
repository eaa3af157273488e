#include "behaviour/default_states/default_module_state.h"

#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "components/character_component19.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "tasks/move_to_task.h"

namespace DefaultModuleStates {
namespace {

// How long the approach keeps its use point before it looks for a nearer one.
constexpr GameTime kPointRecheckDelay = GameTime{150} << 32;
// The distinguished character's tag that makes an approach hand over at once.
constexpr uint64_t kHandOverTag = 0x1aa9d22fa6623457;

// 21 (kind 6): walks to the target's nearest usable point (else to the target, following it
// while the slot 19 component has not started a use since the state began) until the
// component's approach is over; walks again when the walk failed or, after a while, when
// another point became the nearest. Under the distinguished character's hand-over tag, or
// when the target's own link test holds, it hands over to the wait of state 23 at once;
// without a live target the request ends.
class ApproachTargetState : public DefaultModuleState {
public:
    int32_t pointIndex = -1;
    uint8_t handedOver = 0;
    void Enter(const void*) override {
        Character* character = GetCharacter();
        handedOver = 0;
        CharacterComponent19* component = UsePointComponent(character);
        if (component != nullptr && component->IsApproachOver()) {
            component->FinishUse();
            EndRequest();
            return;
        }
        const WorldEntity* target = ControlHandleOf(character).Resolve();
        if (target == nullptr) {
            EndRequest();
            return;
        }
        const WorldEntity* distinguished = GetPlayerCharacter();
        const Character* targetCharacter = CastAnyToCharacter(target);
        if ((distinguished != nullptr && HasTag(distinguished, kHandOverTag)) ||
            (targetCharacter != nullptr && IsCharacterVetoedByLink(targetCharacter))) {
            handedOver = 1;
            SwitchTo(kHandOverState);
            return;
        }
        // The target's nearest usable point, else the target itself.
        Vec4 destination = target->transform.position;
        pointIndex = CharacterComponent19::FindNearestUsePoint(target, EntityOf(character), &destination);
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params, 0);
        params.destination = LocationRef::At(destination);
        PushTask(character, params);
    }
    bool Tick() override {
        Character* character = GetCharacter();
        const CharacterComponent19* component = UsePointComponent(character);
        if (component != nullptr && component->IsApproachOver()) {
            if ((ControlFlagsOf(character) & Module::kRequestInProgress) == 0) return true;
            EndRequest();
            return false;
        }
        const WorldEntity* target = ControlHandleOf(character).Resolve();
        TaskNode* task = CurrentTask(character);
        if (target == nullptr) {
            EndRequest();
            return false;
        }
        if ((task != nullptr && TaskNode::GetStatus(task) == kTaskFinished) ||
            NearerPointAppeared(character, target)) {
            SwitchTo(kApproachState);
            return true;
        }
        // Without a slot 19 component there is no action to hand over to: the approach over,
        // the request is.
        if (!IsRunning(task) && component == nullptr) {
            EndRequest();
            return false;
        }
        const bool startedSinceEntry = component != nullptr && component->GetRelayTime() >= entryTime;
        auto* move = dynamic_cast<MoveToTask*>(task);
        if (move != nullptr && pointIndex < 0 && IsRunning(move) && !startedSinceEntry)
            move->SetDestination(LocationRef::At(target->transform.position), 3);
        return true;
    }
    void Exit() override {
        if (handedOver == 0) AbortAll(GetCharacter());
    }

private:
    // After a while in the state, another usable point of the target became the nearest.
    bool NearerPointAppeared(const Character* character, const WorldEntity* target) const {
        if (TimeInState() <= kPointRecheckDelay) return false;
        Vec4 unused{};
        return CharacterComponent19::FindNearestUsePoint(target, EntityOf(character), &unused) != pointIndex;
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<ApproachTargetState>("approach target");
const DefaultStateRegistration kFiled{21, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
