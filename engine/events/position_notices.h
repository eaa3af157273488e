#pragma once

// Notices the engine gives at a place: a value that those near the position take note of for a
// duration (32.32 time). The engine keeps the most recent ones and how many were given.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/transform.h"

struct PositionNotice {
    Vec4 position{};
    float value = 0.0f;
    GameTime duration = 0;
};

namespace PositionNotices {
constexpr int32_t kKept = 32;
void Post(const Vec4& position, float value, GameTime duration);
// Notices given since the last reset, and the i-th most recent one (0: the latest) while it is
// still kept, else false with out untouched.
int32_t Count();
bool Recent(int32_t i, PositionNotice* out);
void Reset();
}  // namespace PositionNotices
