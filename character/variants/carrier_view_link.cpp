// A carrier character seen through the engine's carrier view: its two seats (room while one is
// empty), the character in seat 0 as its driver, what it rides itself, and the level of its own
// kind-2 item. A character's parent is the carrier it rides, else the one its occupant sits in;
// a carrier's is what it rides.

#include <iterator>

#include "character/variants/character_variants.h"
#include "components/occupant_holder.h"
#include "engine/actors/carrier_view.h"
#include "engine/world/entity_parent.h"
#include "navigation/inventory.h"

namespace {

bool CarrierCharacterView(WorldEntity* entity, CarrierView* out) {
    const CharacterVariantB* carrier = CharacterVariantB::CastAny(entity);
    if (carrier == nullptr) return false;
    for (const EntityHandle& occupant : carrier->occupantSlots)
        if (occupant.Resolve() != nullptr) ++out->occupantCount;
    out->acceptsPassengers =
        out->occupantCount < static_cast<int32_t>(std::size(carrier->occupantSlots)) ? 1 : 0;
    if (const Character* driver = CharacterVariantB::GetOccupantCharacter(carrier, 0))
        out->driver = driver->GetHandle();
    out->ridden = carrier->carrierHandle;
    out->facing = Transform::Rotate(&carrier->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    if (const InventoryItem* item = Character::FindItemOfKind2(carrier)) out->linkedItemLevel = item->level;
    return true;
}

WorldEntity* CharacterParent(const WorldEntity* entity) {
    const Character* character = Character::CastAny(const_cast<WorldEntity*>(entity));
    if (character == nullptr) return nullptr;
    if (WorldEntity* carrier = character->carrierHandle.Resolve()) return carrier;
    // Slot 16 holds other components on other characters.
    const auto* holder =
        dynamic_cast<const OccupantHolder*>(Character::GetComponentOfOwner(character, OccupantHolder::kSlot));
    if (holder == nullptr || holder->occupant == nullptr || holder->policy.state.occupied == 0)
        return nullptr;
    return holder->occupant->GetTargetHandle().Resolve();
}

WorldEntity* CarrierParent(const WorldEntity* entity) {
    CarrierView view;
    return Entity::AsCarrier(const_cast<WorldEntity*>(entity), &view) ? view.ridden.Resolve() : nullptr;
}

[[maybe_unused]] const bool g_characterParentRegistered = Entity::RegisterParentSource(CharacterParent);
[[maybe_unused]] const bool g_carrierParentRegistered = Entity::RegisterParentSource(CarrierParent);

[[maybe_unused]] const bool g_carrierCharacterViewRegistered =
    Entity::RegisterCarrierSource(CarrierCharacterView);

}  // namespace
