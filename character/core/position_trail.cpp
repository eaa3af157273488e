/*
 * Keeps a ring of a character's recent positions and blends it into one horizontal heading.
 * Updates write at trailWrite and, when the ring is full, move trailStart past the oldest entry;
 * the direction query walks back from the newest. A reset clears just the three counters, so old
 * positions stay in storage until overwritten.
 */
#include <cmath>

#include "character/class/character.h"
#include "character/core/direction_math.h"

namespace {

// Good for moves of one slot only: with capacity 4, -1 becomes 3 and 4 becomes 0.
int32_t Wrapped(int32_t index, int32_t capacity) {
    if (index < 0) return capacity - 1;
    return index >= capacity ? 0 : index;
}

// The slot of the newest position, or -1 for an empty trail.
int32_t NewestSlot(const PositionTrail& trail) {
    if (trail.trailCount <= 0) return -1;
    return Wrapped(trail.trailWrite - 1, trail.trailCapacity);
}

}  // namespace

void Character::UpdatePositionTrail(Character* character) {
    PositionTrail& trail = character->navAgent.extra;
    const Vec4 p = character->transform.position;
    const int32_t last = NewestSlot(trail);
    if (last < 0) {
        trail.trailCount = 1;
    } else {
        const float d = HorizontalDistance(trail.storage[last], p);
        if (d < kTrailStep) return;
        // After a jump this long the old points would bend the heading, so the trail restarts from
        // here.
        if (d > kTrailResetDistance) {
            trail.trailWrite = trail.trailCount = trail.trailStart = 0;
            trail.trailCount = 1;
        } else {
            if (trail.trailCapacity > 0 && trail.trailCount == trail.trailCapacity) {
                --trail.trailCount;
                trail.trailStart = Wrapped(trail.trailStart + 1, trail.trailCapacity);
            }
            ++trail.trailCount;
        }
    }
    trail.storage[trail.trailWrite] = p;
    trail.trailWrite = Wrapped(trail.trailWrite + 1, trail.trailCapacity);
}

void Character::ResetTrail(Character* character) {
    PositionTrail& trail = character->navAgent.extra;
    trail.trailStart = trail.trailWrite = trail.trailCount = 0;
}

Vec4* Character::GetTrailDirection(const Character* character, Vec4* out) {
    const PositionTrail& trail = character->navAgent.extra;
    *out = Vec4{};
    if (trail.trailCount <= 0) return out;
    Vec4 b = character->transform.position;
    Vec4 f{};
    float w = 1.0f;
    int32_t index = trail.trailWrite;
    for (int32_t i = 0; i < trail.trailCount; ++i) {
        index = Wrapped(index - 1, trail.trailCapacity);
        const Vec4 e = trail.storage[index];
        // Each step counts by direction, not length, and older steps count by the decayed weight.
        f = f + Normalise(b - e, Vec4{}) * w;
        b = e;
        w *= kTrailDecay;
    }
    f.y = 0.0f;
    *out = Normalise(f, Vec4{});
    return out;
}
