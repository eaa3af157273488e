#pragma once

// Directional clip tables: clips each made for one heading, chosen by the heading an entity
// turns to; and the angle helpers the choice works with.

#include <cstdint>

#include "engine/world/transform.h"

struct DirectionalClipEntry {
    uint64_t clip = 0;     // the clip reference
    float heading = 0.0f;  // radians, 0 ahead, positive to the left
};

struct DirectionalClipTable {
    static constexpr int32_t kCapacity = 8;
    DirectionalClipEntry entries[kCapacity] = {};
    int32_t count = 0;
};

// A choice: which kind of clip (1: one was chosen, 0: none), which table of the pair (flag set:
// the second) and the entry index (-1: none).
struct DirectionalClipChoice {
    int32_t choice = 0;
    uint8_t flag = 0;
    int32_t index = -1;
    bool operator==(const DirectionalClipChoice& other) const {
        return choice == other.choice && flag == other.flag && index == other.index;
    }
};

namespace DirectionalClipTable_ {}

namespace DirectionalClips {
// The entry of either table whose heading lies nearest `heading`; the stored choice wins a tie
// so a clip is not swapped for an equal one. No entries: the empty choice.
DirectionalClipChoice Select(const DirectionalClipTable* a, const DirectionalClipTable* b, float heading,
                             const DirectionalClipChoice& stored);
const DirectionalClipEntry* Entry(const DirectionalClipTable* a, const DirectionalClipTable* b,
                                  const DirectionalClipChoice& choice);
}  // namespace DirectionalClips

// The angle (radians) turning `reference` onto `direction` about the vertical, in (-pi, pi].
float SignedYawBetween(const Vec4& direction, const Vec4& reference);
// One step of a critically damped spring from `current` toward `target`; `rate` is its
// velocity, kept between steps.
float DampedAngleStep(float* rate, float current, float target, float dt, float stiffness, int32_t zero);
