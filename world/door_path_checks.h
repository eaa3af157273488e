#pragma once

// The characters whose planned paths every door checks against its leaf: once a frame the
// world's characters that walk a path of two points or more fill the doors' list, as many as
// it holds, in pool order.

#include <cstdint>

class WorldEntityManager;

// Returns the number listed.
int32_t FillDoorPathChecks(WorldEntityManager* manager);
