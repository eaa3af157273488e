#include "behaviour/default_states/default_module_state.h"

#include "character/character_fwd.h"
#include "character/class/item_hand_over.h"
#include "character/class/linked_object.h"
#include "character/variants/character_variants.h"
#include "engine/world/world.h"

namespace DefaultModuleStates {
namespace {

// 29 (a carrier, second part): takes a free seat of the carrier on the side the character
// stands, then waits until the ride component is done boarding. A carrier that carries the
// mark every character gets from the mark-all native has it taken, and the distinguished
// character's linked object hears of it, once.
class CarrierSeatState : public DefaultModuleState {
public:
    // flags[0]: the carrier was told of the seat; flags[1]: its mark was taken.
    uint8_t flags[3] = {};
    void Enter(const void*) override {
        flags[0] = flags[1] = flags[2] = 0;
        const Character* character = GetCharacter();
        const CharacterVariantB* carrier = CharacterVariantB::CastAny(character->controlHandle.Resolve());
        if (carrier == nullptr || AcceptsBoarding(character, carrier)) EndRequest();
    }
    bool Tick() override {
        Character* character = GetCharacter();
        CharacterVariantB* carrier = CharacterVariantB::CastAny(character->controlHandle.Resolve());
        if (carrier == nullptr) {
            Module::ReturnToDefault(GetModule(), character);
            return false;
        }
        if (flags[0] == 0) {
            CharacterVariantB::FreeSeat seat{};
            CharacterVariantB::FindFreeOccupantSlot(carrier, &seat, SeatRequest(character));
            if (seat.free == 0) {
                Module::ReturnToDefault(GetModule(), character);
                return false;
            }
            CharacterVariantB::ReleaseOccupantAndNotify(carrier, character, seat.seat, false, false,
                                                        RideSide{CarrierSideOf(character, carrier), 1});
            flags[0] = 1;
        }
        if (flags[1] == 0 && (carrier->stateFlags & ItemHandOver::kStateFlagBit1) != 0) {
            carrier->stateFlags &= ~ItemHandOver::kStateFlagBit1;
            NotifyDistinguishedLink(carrier);
            flags[1] = 1;
        }
        if (!IsBoardingOver(character, carrier)) return true;
        EndRequest();
        return false;
    }

private:
    static void NotifyDistinguishedLink(const CharacterVariantB* carrier) {
        const Character* player = Character::Cast(GetPlayerCharacter());
        if (player != nullptr) LinkedObject::Notify(player->GetLinkedObject(), carrier);
    }
    // The seat kind the request asks for: its request word.
    static int32_t SeatRequest(const Character* character) {
        return static_cast<int32_t>(character->control.wordArg3);
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<CarrierSeatState>("carrier seat");
const DefaultStateRegistration kFiled{29, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
