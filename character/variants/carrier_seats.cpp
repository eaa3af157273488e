// The carrier's seats: who sits where, the seat anchors and reference points, and the
// answers of its seat controller.

#include "character/variants/carrier_seat_controller.h"
#include "character/variants/character_variants.h"
#include "engine/world/entity_now.h"

namespace {

// Answers seat questions from the carrier's own data: seat and reference transforms stored
// relative to the carrier are multiplied into world space on each call, so results go stale once
// it moves. Exit and warp sides are passed on to the seat controller, with 0 when there is none.
// Any seat value other than 1 reads entry 0.
int32_t SeatIndex(int32_t seat) {
    return seat == 1 ? 1 : 0;
}

}  // namespace

// Also null when slot 16 holds a component of another class; HoldsA and HoldsB accept that null
// and answer false.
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

int32_t CharacterVariantB::ChooseExitSide(CharacterVariantB* carrier, const Character* rider,
                                          bool seatIsOne) {
    CarrierSeatController* control = GetControlInterface(carrier);
    return control != nullptr ? control->ChooseExitSide(rider, seatIsOne) : 0;
}

int32_t CharacterVariantB::GetWarpSide(CharacterVariantB* carrier, const Character* rider, int32_t seat) {
    CarrierSeatController* control = GetControlInterface(carrier);
    return control != nullptr ? control->GetWarpSide(rider, seat) : 0;
}

// Only records how the last rider left and counts it; no motion is changed here.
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
