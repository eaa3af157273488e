#include "behaviour/default_states/default_module_state.h"

#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/world/world.h"
#include "tasks/move_to_task.h"

namespace DefaultModuleStates {
namespace {

// The carrier reach test's navigation limit and its near distance, squared.
constexpr float kCarrierNavLimit = 30.0f;
constexpr float kCarrierNearSquared = 25.0f;
// Bit 1 of the carrier's flag byte: the shorter wait applies.
constexpr uint8_t kCarrierHurryFlag = 0x02;

// 28 (kind 29; a carrier): moves to the carrier until the reach test lets it board; its
// fields are the module's largest state.
class BoardCarrierState : public DefaultModuleState {
public:
    struct Candidate {
        int32_t index = -1;
        float score = -1.0f;
        uint8_t flag = 0;
    };
    GameTime stamp = 0;
    int32_t chosen = -1;
    uint8_t flag = 0;
    Candidate candidates[4];

    void Enter(const void*) override {
        stamp = kNeverTime;
        chosen = -1;
        flag = 0;
        Character* character = GetCharacter();
        const CharacterVariantB* carrier = CharacterVariantB::CastAny(character->controlHandle.Resolve());
        if (carrier == nullptr) {
            EndRequest();
            return;
        }
        if (DefaultModuleStates::CarrierReachPasses(character, Now())) {
            flag = 1;
            SwitchTo(kSeatState);
            return;
        }
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params, 0);
        params.destination = LocationRef::At(carrier->transform.position);
        Push(character, 1, MoveToTaskParams::kTypeId, &params, sizeof(params));
    }
    bool Tick() override {
        if (flag != 0) return true;
        // No candidate point of the carrier was chosen: the seat state takes over.
        if (DefaultModuleStates::CarrierReachPasses(GetCharacter(), Now()) || chosen < 0)
            SwitchTo(kSeatState);
        return true;
    }
    void Exit() override { AbortAll(GetCharacter()); }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<BoardCarrierState>("board carrier");
const DefaultStateRegistration kFiled{28, &kDescriptor};

}  // namespace

bool CarrierReachPasses(const Character* character, GameTime now) {
    const CharacterVariantB* carrier = CharacterVariantB::CastAny(character->controlHandle.Resolve());
    if (carrier == nullptr || GetPlayerCharacter() == nullptr) return false;
    if (CharacterVariantB::GetOccupantCharacter(carrier, 0) == nullptr &&
        CharacterVariantB::GetOccupantCharacter(carrier, 1) == nullptr)
        return false;
    if (character->control.forceReach != 0) return true;
    const GameTime wait = (carrier->flags & kCarrierHurryFlag) != 0 ? kCarrierShortWait : kCarrierLongWait;
    if (now - character->control.requestTime > wait) return true;
    const float navDistance = Character::NavDistanceTo(character, carrier->transform.position, 0);
    if (navDistance < 0.0f || navDistance > kCarrierNavLimit) return true;
    const Vec4 d = carrier->transform.position - character->transform.position;
    return Dot3(d, d) > kCarrierNearSquared;
}

}  // namespace DefaultModuleStates
