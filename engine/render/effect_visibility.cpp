/*
 * Answers visibility queries with one scene-wide pair of levels, held in atomics, whatever points
 * are passed.
 */
#include "engine/render/effect_visibility.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<float> g_direct{1.0f};
std::atomic<float> g_ambient{1.0f};

}  // namespace

namespace EffectVisibility {

void Query(const Vec4&, const Vec4&, float* direct, float* ambient) {
    *direct = g_direct.load();
    *ambient = g_ambient.load();
}

// Clamping here keeps Query's factors in range: 1.5 is stored as 1.
void SetSceneLevels(float direct, float ambient) {
    g_direct.store(std::clamp(direct, 0.0f, 1.0f));
    g_ambient.store(std::clamp(ambient, 0.0f, 1.0f));
}

}  // namespace EffectVisibility
