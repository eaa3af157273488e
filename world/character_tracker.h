#pragma once

// The character tracker: the one process-wide object that follows the characters around the
// player each frame. The world tracking calls of the frame loop reach it here.

#include <cstdint>

#include "engine/jobs/jobs.h"
#include "engine/sync/sync.h"
#include "engine/world/transform.h"

// A volume a pursuit path avoids: a sphere in the navigation region's space.
struct AvoidVolume {
    Vec4 centre;
    float radius;
};

// What the path search hands the pursuit cost: bit 1 of `flags` turns avoidance on and
// flags >> 2 is the number of volumes (at most 16).
struct PursuitPathContext {
    static constexpr int32_t kMaxVolumes = 16;

    uint8_t flags;
    AvoidVolume volumes[kMaxVolumes];
};

constexpr float AvoidVolumeDistance = 0.5f;
constexpr float AvoidVolumePenalty = 10.0f;

// The step's length, plus one penalty when the step comes within AvoidVolumeDistance of an
// avoided volume. `region` is the region's transform (null: world space); `ignored` is
// passed through by the path search and not read.
float PursuitPathCost(const void* context, const void* region, const void* ignored, const Vec4* from,
                      const Vec4* to);

class CharacterTracker {
public:
    static constexpr uint64_t kFocusHandlerKey = 0xf7ce14c7deef337b;
    static constexpr int32_t kJobListCapacity = 32;

    // Registers the focus handler once per run, then clears the counters and the two values.
    static void Init(CharacterTracker* tracker);

    uint32_t trackedCount;  // characters seen by the last character pass
    uint64_t passCount;
    uint64_t focusSteps;
    uint64_t focusValues[2][2];  // the two 16-byte values
    // The jobs the tracking started this frame, two lists, each under its own lock.
    RwLock jobLocks[2];
    JobCounter* jobs[2][kJobListCapacity];
    int32_t jobCounts[2];
};

CharacterTracker* GetCharacterTracker();
// Whether the focus handler has been registered in this run.
bool IsFocusHandlerRegistered();

namespace WorldTracking {

// Under the world lock shared, walks the pool's live entities and updates the tracked records.
void CharacterPass(CharacterTracker* tracker);
// Run at the end of the phase-2 world step under the world lock.
void FocusStep(CharacterTracker* tracker);
// Waits for and releases every job counter the tracking started this frame.
void WaitForJobs(CharacterTracker* tracker);

}  // namespace WorldTracking

namespace FocusTracker {
void Init(CharacterTracker* tracker);
}  // namespace FocusTracker
