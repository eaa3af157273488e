#pragma once

// Places a movement body may be sent to (posts, cover): each answers where a body of a given
// extent would stand at it. The level and tests register them; a search collects them around
// a point.

#include <cstdint>

#include "engine/world/transform.h"

class NavCandidate {
public:
    virtual ~NavCandidate() = default;
    // False when the candidate has no place for a body of that extent.
    virtual bool GetPlacement(float extent, Vec4* out) const;

    Vec4 position{};
    int32_t kind = 0;
};

// What a candidate search reads of a movement body: how far it searches, and the body's
// three extents.
struct NavCandidateBody {
    float searchRadius = 0.0f;
    Vec4 extents{0.5f, 1.8f, 0.5f, 0.0f};

    // The point brought onto the body's ground plane (the height of `ground`).
    static Vec4 Project(const Vec4& ground, const Vec4& point) {
        return Vec4{point.x, ground.y, point.z, 1.0f};
    }
    static float LargestExtent(const NavCandidateBody* body);
};

namespace NavCandidates {

constexpr int32_t kCapacity = 64;

// False when full or for null.
bool Add(NavCandidate* candidate);
void Remove(const NavCandidate* candidate);
// The registered candidates of the kind within the radius of the centre, in registration
// order, at most `capacity`.
int32_t Collect(const Vec4& centre, float radius, int32_t kind, NavCandidate** out, int32_t capacity);
void Reset();

}  // namespace NavCandidates
