// The carrier's seats: who sits where, the seat anchors and reference points, and the
// answers of its seat controller.

#include "character/variants/carrier_seat_controller.h"
#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"

namespace {

constexpr uint64_t kSeatNames[2][2] = {
    {HashName64("seat_front_left"), HashName64("seat_front_right")},
    {HashName64("seat_back_left"), HashName64("seat_back_right")},
};

int32_t SeatIndex(int32_t seat) {
    return seat == 1 ? 1 : 0;
}

CharacterComponent15* RideComponentOf(WorldEntity* entity) {
    const Character* character = Character::CastAny(entity);
    if (character == nullptr) return nullptr;
    return dynamic_cast<CharacterComponent15*>(
        Character::GetComponentOfOwner(character, CharacterComponent15::kSlot));
}

}  // namespace

const CarrierHoldComponent* CarrierHoldComponent::Of(const Character* carrier) {
    return dynamic_cast<const CarrierHoldComponent*>(Character::GetComponentOfOwner(carrier, kSlot));
}

Transform* CharacterVariantB::GetSeatAnchor(const CharacterVariantB* carrier, Transform* out, int32_t seat) {
    Transform::Multiply(out, &carrier->transform, &carrier->seatAnchors[SeatIndex(seat)]);
    return out;
}

Transform CharacterVariantB::GetReferencePoint(const CharacterVariantB* carrier, int32_t seat) {
    Transform out;
    Transform::Multiply(&out, &carrier->transform, &carrier->referencePoints[SeatIndex(seat)]);
    return out;
}

bool CharacterVariantB::IsSlotOccupied(const CharacterVariantB* carrier, int32_t seat) {
    if (carrier == nullptr) return false;
    if (seat == 2)
        return carrier->occupants[0].Resolve() != nullptr || carrier->occupants[1].Resolve() != nullptr;
    return seat >= 0 && seat <= 1 && carrier->occupants[seat].Resolve() != nullptr;
}

void CharacterVariantB::FindFreeOccupantSlot(const CharacterVariantB* carrier, FreeSeat* out,
                                             int32_t requestKind) {
    const int32_t order[2] = {requestKind == 1 ? 1 : 0, requestKind == 1 ? 0 : 1};
    *out = {order[0], 0};
    for (int32_t seat : order) {
        if (IsSlotOccupied(carrier, seat)) continue;
        *out = {seat, 1};
        return;
    }
}

Character* CharacterVariantB::GetOccupantOfTypeY(const CharacterVariantB* carrier, int32_t seat) {
    if (carrier == nullptr || seat < 0 || seat > 1) return nullptr;
    return Character::CastAny(carrier->occupants[seat].Resolve());
}

void CharacterVariantB::ReleaseOccupant(CharacterVariantB* carrier, const WorldEntity* other, int32_t seat,
                                        bool /*flag*/, std::source_location /*loc*/) {
    if (carrier == nullptr || seat < 0 || seat > 1) return;
    WorldEntity* occupant = carrier->occupants[seat].Resolve();
    if (occupant == nullptr || occupant == other) return;
    // The occupant's ride forgets the carrier directly: it is this call that takes the seat.
    if (CharacterComponent15* ride = RideComponentOf(occupant);
        ride != nullptr && ride->carrier.Resolve() == carrier)
        ride->carrier.Clear();
    carrier->occupants[seat].Clear();
    ++carrier->occupantsReleased;
    PostNamedMessage(EntityHandle::FromEntity(carrier), GetGlobalMessageQueue(), kOccupantReleasedMessage,
                     carrier->owner);
}

void CharacterVariantB::ReleaseOccupantAndNotify(CharacterVariantB* carrier, Character* character,
                                                 int32_t seat, bool immediate, bool warp, RideSide side,
                                                 std::source_location loc) {
    if (carrier == nullptr || character == nullptr || seat < 0 || seat > 1) return;
    ReleaseOccupant(carrier, character, seat, false, loc);
    // A rider moving seats leaves the other one.
    const int32_t other = seat == 1 ? 0 : 1;
    if (carrier->occupants[other].Resolve() == character) carrier->occupants[other].Clear();
    EntityHandle::FromEntity(&carrier->occupants[seat], character);
    if (CharacterComponent15* ride = RideComponentOf(character))
        ride->SetCarrier(carrier, seat == 1, immediate, warp, side);
}

uint64_t* CharacterVariantB::SlotNameHash(uint64_t* out, int32_t seat, bool side) {
    *out = kSeatNames[SeatIndex(seat)][side ? 1 : 0];
    return out;
}

int32_t CharacterVariantB::ChooseExitSide(CharacterVariantB* carrier, const Character* rider,
                                          bool seatIsOne) {
    CarrierSeatController* control = GetControlInterface(carrier);
    return control != nullptr ? control->ChooseExitSide(rider, seatIsOne) : 0;
}

int32_t CharacterVariantB::GetWarpSide(CharacterVariantB* carrier, const Character* rider, int32_t seat) {
    CarrierSeatController* control = GetControlInterface(carrier);
    return control != nullptr ? control->GetWarpSide(rider, seat) : 0;
}

void CharacterVariantB::StopForRider(CharacterVariantB* carrier, uint64_t name, float blend, uint8_t mode) {
    if (carrier == nullptr) return;
    carrier->lastLeaveName = name;
    carrier->lastLeaveBlend = blend;
    carrier->lastLeaveMode = mode;
    ++carrier->ridersLeft;
}

void CharacterVariantB::StampClockTime(CharacterVariantB* carrier) {
    if (carrier != nullptr) carrier->clockStamp = NowOf(carrier);
}
