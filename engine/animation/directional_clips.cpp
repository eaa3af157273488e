/*
 * Picks the clip whose heading is nearest to a wanted one from a pair of tables, and supplies
 * angle helpers. Select returns indices rather than a pointer, and Entry turns them back into an
 * entry given the same two tables in the same order.
 */
#include "engine/animation/directional_clips.h"

#include <cmath>

namespace {

float AngleApart(float a, float b) {
    // The remainder takes the short way round: 3.0 and -3.0 differ by 6.0, which becomes about
    // 0.283.
    return std::fabs(std::remainder(a - b, 6.2831853f));
}

}  // namespace

DirectionalClipChoice DirectionalClips::Select(const DirectionalClipTable* a, const DirectionalClipTable* b,
                                               float heading, const DirectionalClipChoice& stored) {
    DirectionalClipChoice best;
    float bestApart = 0.0f;
    const DirectionalClipTable* tables[2] = {a, b};
    for (uint8_t t = 0; t < 2; ++t) {
        if (tables[t] == nullptr) continue;
        for (int32_t i = 0; i < tables[t]->count; ++i) {
            const float apart = AngleApart(tables[t]->entries[i].heading, heading);
            const DirectionalClipChoice candidate{1, t, i};
            // For heading 0, entries at 0.5 and -0.5 tie; the first one met stays unless the
            // stored choice names the other.
            const bool better =
                best.index < 0 || apart < bestApart || (apart == bestApart && candidate == stored);
            if (!better) continue;
            best = candidate;
            bestApart = apart;
        }
    }
    return best;
}

const DirectionalClipEntry* DirectionalClips::Entry(const DirectionalClipTable* a,
                                                    const DirectionalClipTable* b,
                                                    const DirectionalClipChoice& choice) {
    const DirectionalClipTable* table = choice.flag != 0 ? b : a;
    if (table == nullptr || choice.index < 0 || choice.index >= table->count) return nullptr;
    return &table->entries[choice.index];
}

float SignedYawBetween(const Vec4& direction, const Vec4& reference) {
    // Only x and z count, and lengths cancel out in atan2. Reference +z and direction +x give
    // cross 1 and dot 0, a quarter turn of +pi/2.
    const float cross = reference.z * direction.x - reference.x * direction.z;
    const float dot = reference.x * direction.x + reference.z * direction.z;
    return std::atan2(cross, dot);
}

float DampedAngleStep(float* rate, float current, float target, float dt, float stiffness, int32_t /*zero*/) {
    const float acceleration = stiffness * stiffness * (target - current) - 2.0f * stiffness * *rate;
    *rate += acceleration * dt;
    // Uses the rate just updated. From rest at 0 toward 1, with stiffness 10 and dt 0.01, the rate
    // becomes 1 and the result 0.01.
    return current + *rate * dt;
}
