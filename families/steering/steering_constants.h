#pragma once

// The constants the family's steering modes and behaviours share, each one value wherever it is
// used, and the small vector helpers they all compute with.

#include <algorithm>
#include <cmath>

#include "engine/world/transform.h"

namespace FamilyASteering {

// Below this squared length a direction normalises to zero (or to its fallback).
constexpr float kEpsilonSquared = 1.0e-8f;
// The corridor width scale of the follow and free modes, and the outer-band factor of the
// separation.
constexpr float kSharedScale = 1.5f;
// The minimum corridor width, the half-length of the corridor's drawn lines and the direction
// threshold of the approach reaction.
constexpr float kSharedThreshold = 0.5f;
// The separation's side factor for a neighbour straight ahead or behind.
constexpr float kSideConstant = 0.5f;
// Lines and arrows start this far above the entity; heading lines are this long.
constexpr float kDebugRise = 1.0f;
constexpr float kDebugLength = 1.5f;

inline Vec4 Horizontal(const Vec4& v) {
    return {v.x, 0.0f, v.z, 0.0f};
}

inline Vec4 Normalised(const Vec4& v, const Vec4& fallback = Vec4{}) {
    const float lengthSquared = Dot3(v, v);
    if (!(lengthSquared > kEpsilonSquared)) return fallback;
    return v * (1.0f / std::sqrt(lengthSquared));
}

inline Vec4 Scaled(const Vec4& v, const Vec4& by) {
    return {v.x * by.x, v.y * by.y, v.z * by.z, 0.0f};
}

inline Vec4 Divided(const Vec4& v, const Vec4& by) {
    return {v.x / by.x, v.y / by.y, v.z / by.z, 0.0f};
}

inline Vec4 Lanes(float value) {
    return {value, value, value, value};
}

// clamp((x - a) / (b - a), 0, 1). An empty range (a == b) answers 0, so the term it scales adds
// nothing instead of a NaN from 0 / 0.
inline float Remap(float x, float a, float b) {
    if (a == b) return 0.0f;
    return std::clamp((x - a) / (b - a), 0.0f, 1.0f);
}

inline float Sign01(float x) {
    return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
}

inline float Radians(float degrees) {
    return degrees * (3.14159265f / 180.0f);
}

}  // namespace FamilyASteering
