#pragma once

// The held records the engine's item layer keeps for item entities: the HeldItem a carrier has
// in hand, with its own copy of the item's definition, made when the item is taken up and
// forgotten with the item entity.

#include "engine/actors/held_item.h"

namespace HeldItemRecords {

// The record of `item`, made on first call (its definition a copy of `definition`, everything
// else empty); a later call gives the same record and keeps its definition.
HeldItem* Take(const WorldEntity* item, const HeldItemDefinition& definition);
// The record of `item`, or null when none was taken.
HeldItem* Find(const WorldEntity* item);
void Forget(const WorldEntity* item);

}  // namespace HeldItemRecords
