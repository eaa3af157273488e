/*
 * Turns the use of a carrier's interactive object into a seat for the owner that Attach stored.
 * OnUse looks for a free seat and passes it to the carrier with the chosen side, while the
 * describing methods just fill the caller's output.
 */
#include "components/ride_interaction.h"

#include "character/variants/character_variants.h"
#include "engine/interaction/approach_transform.h"

void RideInteraction::OnUse(const CarrierInteractive* interactive) {
    if (interactive == nullptr) return;
    // Stored before the kind is checked, so objects of other kinds are remembered too.
    lastObjectId = interactive->id;
    if (interactive->kind != CarrierInteractive::kRideKind) return;
    Character* rider = Character::CastAny(owner);
    auto* carrier = CharacterVariantB::CastAny(interactive->carrier.Resolve());
    if (rider == nullptr || carrier == nullptr) return;
    CharacterVariantB::FreeSeat seat{};
    CharacterVariantB::FindFreeOccupantSlot(carrier, &seat, interactive->requestKind);
    if (seat.free == 0) return;
    // A set rightSide gives kind 0, which ChooseMountAction reads as right; the second value marks
    // the side as given.
    const RideSide side{interactive->rightSide != 0 ? 0 : 1, 1};
    CharacterVariantB::ReleaseOccupantAndNotify(carrier, rider, seat.seat, false, false, side);
}

bool RideInteraction::DescribeUse(const CarrierInteractive* interactive, RideUseRequest* out) const {
    if (interactive == nullptr || interactive->kind != CarrierInteractive::kRideKind) return false;
    out->key = interactive->key;
    out->stand = Entity::ComputeApproachTransform(owner, interactive->usePoint, 1);
    out->flags[0] = 1;
    out->flags[1] = 0;
    out->flags[2] = 0;
    out->flagWord = 0x0101;
    out->objectId = interactive->id;
    out->secondKey = interactive->secondKey;
    return true;
}

bool RideInteraction::DescribeApproach(const Vec4& target, Transform* out) const {
    *out = Entity::ComputeApproachTransform(owner, target, 1);
    return true;
}
