// The interaction-point component's hold on its carrier's facing.

#include "character/variants/character_variants.h"
#include "components/character_component16.h"
#include "engine/motion/facing_object.h"

void CharacterComponent16::ApplyHeldFacing(CharacterComponent16* component) {
    CharacterVariantB* carrier = component->owner;
    if (carrier == nullptr || CharacterVariantB::IsPlayerSteeringTarget(carrier)) return;
    // Only a held point counts; one that has just started and is not yet held leaves the facing
    // alone.
    if (CharacterVariantB::GetOccupantOfTypeX(carrier, 0) == nullptr || component->pointHeld == 0 ||
        CharacterVariantB::IsModeOneOrBusy(carrier))
        return;
    FacingObject* facing = carrier->GetFacingObject();
    if (facing == nullptr) return;
    Vec4 forward = Transform::Forward(&carrier->transform);
    forward.y = 0.0f;
    forward.w = 0.0f;
    const float length = Length3(forward);
    // A carrier facing almost straight up or down has no horizontal direction, so the last facing
    // stays instead of a division by nearly zero.
    if (length <= 1.0e-5f) return;
    FacingObject::SetFacing(facing, forward * (1.0f / length));
}
