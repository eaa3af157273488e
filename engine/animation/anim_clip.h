#pragma once

// Animation clips as movers ask about them: a clip's duration and where a character must
// stand for the clip to end on a given transform. Clips are filed by key in one library that
// every animation component reads; a clip handle resolves while its clip is filed.

#include <cstdint>

#include "engine/world/transform.h"

// A track of a clip: the displacement and turn it makes over the whole clip; a sample at a
// normalised time takes that share of both.
struct AnimTrack {
    uint64_t name = 0;
    Vec4 displacement;
    Quat rotation;
    float value = 0.0f;  // the float the track reports
    // Where the track stands at the clip's start, in the frame the clip is played at (a pair
    // clip's shared reference). Samples move from the track's start, so they do not read it.
    Vec4 startPosition{};
    Quat startRotation{};

    // out := the track's displacement at normalised time t, scaled by weight; returns out.
    static Vec4* Sample(const AnimTrack* track, float t, float weight, Vec4* out, Quat* rotation = nullptr);
};

struct AnimClip {
    static constexpr int32_t kMaxTracks = 12;

    uint64_t key = 0;
    float duration = 0.0f;  // seconds at play rate 1
    uint32_t frameCount = 0;
    float frameTime = 0.0f;  // seconds per frame
    AnimTrack tracks[kMaxTracks];
    int32_t trackCount = 0;  // 0: the clip has no track list
    // Where the clip starts, in the frame of where it ends; kept only when hasStart is set.
    Transform startOffset;
    uint8_t hasStart = 0;
    uint32_t rigId = 0;  // the rig the start was authored on; 0 fits every rig
    static constexpr int32_t kMaxTags = 4;
    uint64_t tags[kMaxTags] = {};
    int32_t tagCount = 0;
    // Named events at play times (seconds), where the clip aligns its owner to (its alignment
    // and fit answer, valid with hasAlignment) and the bound on a blend into it (negative:
    // what remains of the clip from the start time).
    static constexpr int32_t kMaxEvents = 4;
    struct Event {
        uint64_t name;
        float time;
    };
    Event events[kMaxEvents] = {};
    int32_t eventCount = 0;
    Transform alignment;
    uint8_t hasAlignment = 0;
    float blendBound = -1.0f;
    // The span of normalised time in which the clip may be aligned to its target.
    float alignWindow[2] = {0.0f, 1.0f};

    static float GetDuration(const AnimClip* clip) { return clip->duration; }
    // Whether the alignment window is open at normalised time t; false without a clip.
    static bool IsAlignWindowOpen(const AnimClip* clip, float t) {
        return clip != nullptr && t >= clip->alignWindow[0] && t <= clip->alignWindow[1];
    }
    // The track of that name, or null (also without a track list).
    static const AnimTrack* FindTrack(const AnimClip* clip, uint64_t name);
    // out := the start relative to the end transform's frame; false when the clip has none for
    // that rig. The play rate, variant and flag choose among a clip's variants, which the
    // library's clips do not have.
    static bool ComputeStartTransform(uint32_t rigId, const AnimClip* clip, float playRate,
                                      const Transform* end, uint64_t variantKey, Transform* out, bool flag);
    // out := the joint's transform at normalised time `time` (wrapped into [0, 1] when
    // `loop`, else clamped): the share of its track's displacement and turn. False, out kept,
    // without a clip, for a rig the clip was not authored on, or a joint without a track. The
    // last two arguments are engine options not read here.
    // The event's time, or the default with found false.
    static float FindEventTime(const AnimClip* clip, uint64_t event, float defaultTime, bool* found);
    // out := start moved by the track's share of displacement and turn at normalised time t,
    // in start's frame. False without a clip or that track (out kept).
    static bool SampleRootMotion(uint32_t rigId, const AnimClip* clip, float t, const Transform& start,
                                 uint64_t track, Transform* out);
    // out := where the track stands at the clip's start when the clip is played at `reference`;
    // false, out kept, without a clip, for a rig it was not authored on, or without that track.
    static bool ComputeTrackStart(uint32_t rigId, const AnimClip* clip, uint64_t track,
                                  const Transform& reference, Transform* out);
    // The root-motion end of the clip's track 0x5fed8d7a1d8cf89 from start; start itself when
    // the clip has no such track.
    static Transform SampleRootMotionEnd(const AnimClip* clip, float t, const Transform& start);
    // The clip's alignment answer: where the owner must be for it (false without one).
    static bool ComputeAlignment(uint32_t rigId, const AnimClip* clip, const Transform& from, Transform* out);
    static bool FitToPoint(uint32_t rigId, const AnimClip* clip, const Transform& from, Transform* out);
    // The longest blend the clip allows from the start time.
    static float GetBlendTime(const AnimClip* clip, float startTime, float blend);
    static bool SampleJoint(uint32_t rigId, const AnimClip* clip, uint64_t joint, float time, Transform* out,
                            bool loop, int32_t optionA, int32_t optionB);

    // ---- fitting and matching (clip_fitting.cpp) ----
    // The time the pose-match search answers for the clip, whatever the query; a negative
    // value answers the clip's start.
    float bestPoseTime = -1.0f;
    // out := the track's transform relative to the clip's start at normalised time `time`.
    static bool SampleTrack(uint32_t rigId, const AnimClip* clip, uint64_t track, float time, Transform* out);
    // The root-motion sample from `start`, mirrored across the clip's side axis when asked.
    static bool SampleRootMotion(uint32_t rigId, const AnimClip* clip, float t, const Transform& start,
                                 uint64_t track, Transform* out, bool mirror);
    // out := where the clip must start for its root (track 0x5fed8d7a1d8cf89) at `time` to
    // coincide with the reference; false without that track.
    static bool FitToPoint(uint32_t rigId, const AnimClip* clip, const Transform& reference, Transform* out,
                           float time, bool mirror);
    // The normalised time in [low, high] at which the root has covered `distance` across the
    // ground from the clip's start, or `end` when the window never gets that far; residue
    // gets how far the distance at that time misses. -1 without the track.
    struct DistanceSearch {
        uint64_t track;
        float low;
        float high;
        float end;
        float* residue;
    };
    static float FindTimeAtDistance(uint32_t rigId, const AnimClip* clip, float distance,
                                    const DistanceSearch& search);
    // out := where the clip's root ends when it starts at `from` (track 0x5fed8d7a1d8cf89);
    // false without the clip or that track.
    static bool FindAlignment(const struct AnimationComponent* component, uint64_t clip,
                              const Transform& from, Vec4* out);
    // out := where the clip's root stands at normalised time t when it starts at `from`,
    // mirrored across its side axis when asked; false, out kept, as FindAlignment.
    static bool SampleEndPoint(const struct AnimationComponent* component, uint64_t clip, float t,
                               const Transform& from, bool mirror, Vec4* out);
    // The clip time whose pose best matches the query (the engine's search).
    static float FindBestPoseTime(const AnimClip* clip, const struct PoseQuery* query);
};

// A component's reference to a clip by key.
struct ClipHandle {
    uint64_t key = 0;
};

namespace AnimationResource {
// Whether the clip carries the tag.
bool FindTag(const AnimClip* clip, uint64_t tag);
}  // namespace AnimationResource

namespace ResourceHandle {
// The clip the handle names while it is filed, else null.
const AnimClip* Resolve(const ClipHandle* handle);
}  // namespace ResourceHandle

class PropertyTree;

namespace AnimClips {
// Files the clip under its key (the caller keeps it alive while filed).
void File(const AnimClip* clip);
// {"key": clip, "duration": s, "alignWindow": [from, to]}: a clip the data gives, kept for the
// program's life and filed. The window is normalised time within [0, 1] (the whole clip when
// not given); false, with the reason, for a duration not above 0 or a window out of order.
bool AddFromData(uint64_t key, const PropertyTree* data, const char** whyRefused);
// The clip filed under the key, or null.
const AnimClip* Find(uint64_t key);
void Remove(uint64_t key);
void Reset();
}  // namespace AnimClips
