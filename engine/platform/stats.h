#pragma once

// Statistics samples: a key text, a count and where it happened, kept for the session's
// statistics service (the most recent ones; older samples fall off the ring).

#include <cstdint>

#include "engine/world/transform.h"

struct StatsSample {
    static constexpr int32_t kKeyLength = 64;
    char key[kKeyLength];
    int32_t count;
    Vec4 position;
};

namespace Stats {
constexpr int32_t kKept = 64;
// Keeps the sample (the key cut to its room).
void Record(const char* key, int32_t count, const Vec4& position);
// Samples recorded since the last reset, and the i-th most recent one (0: the latest) while
// it is still kept, else null.
int32_t Count();
const StatsSample* Recent(int32_t i);
void Reset();
}  // namespace Stats
