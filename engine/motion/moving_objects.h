#pragma once

// The engine's list of objects in free flight (thrown and launched things): where each is,
// how fast it moves and since when, for the characters that watch for incoming objects. The
// flights of engine/motion/projectile.h keep their objects here while they fly.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct MovingObjectEntry {
    Vec4 position;
    Vec4 velocity;
    EntityHandle object;
    GameTime time;  // when the entry was last written
};

namespace MovingObjects {
constexpr int32_t kCapacity = 1024;
// Adds the object or rewrites its entry; false when the list is full.
bool Set(const EntityHandle& object, const Vec4& position, const Vec4& velocity, GameTime time);
void Remove(const EntityHandle& object);
// Copies up to `capacity` entries within `radius` of `centre` into out, in list order (the
// order objects were first added); the count copied.
int32_t Query(const Vec4& centre, float radius, MovingObjectEntry* out, int32_t capacity);
int32_t Count();
void Clear();
}  // namespace MovingObjects
