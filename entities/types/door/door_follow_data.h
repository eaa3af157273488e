#pragma once

// The follow tables and the bound characters the start-up data gives doors. A follow table
// maps a character's animation states to the door clips that play along with them; a binding
// binds a character to a door with one table, as a character's use of the door would.
//
// Data form (keys are key texts: "0x" and hex digits, or a name):
//   "doorFollow": {"tables": [{"key": "...", "states": ["...", ...], "clips": ["...", ...]}],
//                  "bindings": [{"door": 301, "user": 101, "table": "..."}]}
// Doors and users are named by the object ids of the data's objects.

#include <cstdint>
#include <vector>

#include "engine/world/entity.h"

class PropertyTree;

namespace DoorFollowData {

// Files the tables under their keys and binds each binding's user to its door, among the
// entities spawned; logs one line for each table or binding it cannot use. Returns the number
// of bindings made.
int32_t Apply(const PropertyTree& root, const std::vector<EntityHandle>& spawned);
// Forgets the filed tables.
void Reset();

}  // namespace DoorFollowData
