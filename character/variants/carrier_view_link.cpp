// A carrier character seen through the engine's carrier view: its two seats, the character in
// seat 0 as its driver, what it rides itself, and the level of its own kind-2 item.

#include "character/variants/character_variants.h"
#include "engine/world/carrier_view.h"
#include "navigation/inventory.h"

namespace {

bool CarrierCharacterView(WorldEntity* entity, CarrierView* out) {
    const CharacterVariantB* carrier = CharacterVariantB::CastAny(entity);
    if (carrier == nullptr) return false;
    for (const EntityHandle& occupant : carrier->occupantSlots)
        if (occupant.Resolve() != nullptr) ++out->occupantCount;
    if (const Character* driver = CharacterVariantB::GetOccupantCharacter(carrier, 0))
        out->driver = driver->GetHandle();
    out->ridden = carrier->carrierHandle;
    out->facing = Transform::Rotate(&carrier->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    if (const InventoryItem* item = Character::FindItemOfKind2(carrier)) out->linkedItemLevel = item->level;
    return true;
}

[[maybe_unused]] const bool g_carrierCharacterViewRegistered =
    Entity::RegisterCarrierSource(CarrierCharacterView);

}  // namespace
