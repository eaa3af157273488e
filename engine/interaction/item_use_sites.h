#pragma once

// What an item offers the characters that use it: the entities it serves (its users) and the
// places around it where a character may stand to use it, each on an anchor of some size,
// with how many characters occupy each place.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/location_ref.h"
#include "engine/world/transform.h"

struct ItemUseLocation {
    LocationRef location;
    Transform anchor;      // the anchor the place hangs from, in the world
    float anchorSize = 0;  // how much room the anchor gives
};

namespace ItemUseSites {

constexpr int32_t kLocationCapacity = 16;

// The item serves the user from now; a user already listed is not listed twice.
void AddUser(const WorldEntity* item, const EntityHandle& user);
bool HasUser(const WorldEntity* item, const EntityHandle& user);
// The item's places, at most kLocationCapacity of them (later ones are dropped), none occupied.
void SetLocations(const WorldEntity* item, const ItemUseLocation* locations, int32_t count);
// Copies the item's places and their occupancy (kLocationCapacity entries each); the count.
int32_t ListLocations(const WorldEntity* item, ItemUseLocation* out, int32_t* occupancy);
// Nothing for an index the item has no place at.
void SetOccupancy(const WorldEntity* item, int32_t index, int32_t occupancy);
void Forget(const WorldEntity* item);
void Reset();

}  // namespace ItemUseSites
