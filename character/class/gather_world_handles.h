#pragma once

#include <cstdint>

struct EntityHandle;

// Under the world lock shared, the handles of the pool's entities with filter 3 in pool
// order, up to `maximum`; returns the count.
int32_t GatherWorldHandles(EntityHandle* out, int32_t maximum);
