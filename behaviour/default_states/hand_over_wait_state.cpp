#include "behaviour/default_states/default_module_state.h"

#include "behaviour/behaviour_module_table.h"
#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "character/class/character_records.h"
#include "components/character_component19.h"
#include "engine/sync/sync.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_groups.h"
#include "world/world_entity_manager.h"

namespace DefaultModuleStates {
namespace {

// 23 (from state 21): starts the slot 19 component's relayed request once no other
// character's default module still waits for its own turn, and ends the request once the
// component started it after the request was posted. Without the component, or once its
// approach is over or the target gone, there is nothing to wait for.
class HandOverWaitState : public DefaultModuleState {
public:
    uint8_t started = 0;
    void Enter(const void*) override {
        started = 0;
        const Character* character = GetCharacter();
        const CharacterComponent19* component = UsePointComponent(character);
        if (component == nullptr || component->IsApproachOver() || !ControlHandleOf(character).IsLive())
            EndRequest();
    }
    bool Tick() override {
        Character* character = GetCharacter();
        CharacterComponent19* component = UsePointComponent(character);
        if (component == nullptr) {
            EndRequest();
            return false;
        }
        if (started == 0) {
            if (!DefaultModuleStates::MayStartHandOver(character, TimeInState())) return true;
            component->RelayRequest();
            started = 1;
            return true;
        }
        if (component->GetRelayTime() < ControlOf(character)->requestTime) return true;
        EndRequest();
        return false;
    }
};

struct CheckWalk {
    GameTime now;
    bool passes;
};

// False stops the walk: this character's default module took a request recently and is not
// settled in its own wait.
bool CheckOne(WorldEntity* entity, void* context) {
    auto* walk = static_cast<CheckWalk*>(context);
    const Character* other = CastAnyToCharacter(entity);
    if (other == nullptr) return true;
    const auto* module =
        dynamic_cast<const BehaviourModule0*>(BehaviourModuleTable::GetModule(BehaviourModulesOf(other), 0));
    if (module == nullptr) return true;
    if (const WorldEntity* linked = LinkHandleOf(other).Resolve()) {
        TypedValue reply;
        SendNamedMessage(&reply, linked->GetHandle(), DefaultModuleStates::kSkipCheckMessage,
                         EntityOf(other)->GetHandle());
        if (reply.tag != ValueTag::None && reply.payload[0] != 0) return true;
    }
    if (module->lastRequestTime == kNeverTime ||
        walk->now - module->lastRequestTime > DefaultModuleStates::kRecentRequest)
        return true;
    const RunnerState* state = module->runner.GetCurrent();
    const bool waiting =
        state != nullptr && state->descriptor->nameHash == DefaultModuleStates::kHandOverWaitStateId;
    if (waiting && walk->now - state->entryTime > DefaultModuleStates::kSettledWait) return true;
    walk->passes = false;
    return false;
}

constexpr StateDescriptor kDescriptor{&CreateStateInPlace<HandOverWaitState>, "hand-over wait",
                                      kHandOverWaitStateId, sizeof(HandOverWaitState)};
const DefaultStateRegistration kFiled{23, &kDescriptor};

}  // namespace

bool MayStartHandOver(const Character* character, GameTime timeInState) {
    if (timeInState > kHandOverWaitLimit) return true;
    const Character* distinguished = CastAnyToCharacter(GetPlayerCharacter());
    if (distinguished != nullptr && !IsCharacterReadyToAct(distinguished)) return false;
    CheckWalk walk{NowOf(EntityOf(character)), true};
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager != nullptr) {
        ScopedSharedLock hold(&manager->worldLock);
        ForEachInWorldList(nullptr, WorldGroup::Characters, &CheckOne, &walk, 0);
    } else {
        ForEachInWorldList(nullptr, WorldGroup::Characters, &CheckOne, &walk, 0);
    }
    return walk.passes;
}

}  // namespace DefaultModuleStates
