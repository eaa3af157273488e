#include "behaviour/default_states/default_module_state.h"

#include "character/class/character.h"
#include "character/variants/character_variants.h"

namespace DefaultModuleStates {
namespace {

// 29 (a carrier, second part): takes a free seat of the carrier; without a boarding component
// the boarding is over once the seat is found.
class CarrierSeatState : public DefaultModuleState {
public:
    uint8_t flags[3] = {};
    void Enter(const void*) override {
        flags[0] = flags[1] = flags[2] = 0;
        if (CharacterVariantB::CastAny(GetCharacter()->controlHandle.Resolve()) == nullptr) EndRequest();
    }
    bool Tick() override {
        Character* character = GetCharacter();
        const CharacterVariantB* carrier = CharacterVariantB::CastAny(character->controlHandle.Resolve());
        if (carrier == nullptr || !HasFreeSeat(carrier)) {
            Module::ReturnToDefault(GetModule(), character);
            return false;
        }
        EndRequest();
        return false;
    }

private:
    static bool HasFreeSeat(const CharacterVariantB* carrier) {
        return !carrier->occupantSlots[0].IsLive() || !carrier->occupantSlots[1].IsLive();
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<CarrierSeatState>("carrier seat");
const DefaultStateRegistration kFiled{29, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
