#pragma once

// The clips of a use: a query over an animation component's clips that a registered source
// table names by role (the entry clip and the align clip), and the samples of a clip's tracks
// that place its user.

#include <cstdint>

#include "engine/world/transform.h"

struct AnimationComponent;
struct NameKeyTable;

struct ClipQuery {
    // What the query answers without a source, or when its source names no filed clip.
    static constexpr uint64_t kNoEntryClip = 0x4be37dafc62bbfa7;
    static constexpr uint64_t kNoAlignClip = 0x3e6f44c734914cd4;
    // The keys a source table files its clip keys (uint64_t records) under.
    static constexpr uint64_t kEntryRole = 1;
    static constexpr uint64_t kAlignRole = 2;

    const AnimationComponent* animation = nullptr;
    float range[2] = {0.0f, 1.0f};
    const NameKeyTable* source = nullptr;

    static void Construct(ClipQuery* query, const AnimationComponent* animation) {
        *query = ClipQuery{};
        query->animation = animation;
    }
    static void SetRange(ClipQuery* query, float low, float high) {
        query->range[0] = low;
        query->range[1] = high;
    }
    static void SetSource(ClipQuery* query, const NameKeyTable* source) { query->source = source; }
    static uint64_t GetEntryClip(const ClipQuery* query);
    static uint64_t GetAlignClip(const ClipQuery* query);
};

namespace ClipSamples {
// out := anchor composed with the track's transform at normalised time t of the clip; false
// (out kept) without the clip or that track.
bool SampleClipPlacement(const AnimationComponent* animation, uint64_t clip, float t, const Transform& anchor,
                         uint64_t track, Transform* out);
// out := the track's transform at the clip's start, relative to the clip's root; false as above.
bool SampleClipAlignment(const AnimationComponent* animation, uint64_t clip, uint64_t track, Transform* out);
}  // namespace ClipSamples
