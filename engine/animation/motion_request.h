#pragma once

// The clip requests of motion states: a full-body request that plays a clip by its name (or
// the override clip the component selected for a generic name) at a transform, and that can
// be aligned: started from a transform, told where to end, and pulled toward a target over a
// window of its normalised time. Update, Stop and the status are the plain request's.

#include <cstdint>

#include "engine/animation/anim_request.h"
#include "engine/world/transform.h"

struct AnimClip;
struct AnimationComponent;

// What a play passes besides the name: where to play, the blends and the variation.
struct AnimPlayParams {
    Transform target;
    float blendIn = -1.0f;
    float blendOut = -1.0f;
    float variation = 0.0f;
    uint8_t hasTarget = 0;
    uint8_t mode = 0;
};

struct MotionRequest : AnimRequest {
    uint64_t name;  // the request name played
    uint64_t clip;  // the concrete clip, 0 while none
    float variation;
    Transform at;   // where it plays (PlayFrom: the start)
    Transform end;  // where an aligned clip should end
    uint8_t hasEnd;
    Transform alignTarget;
    float alignWindow[2];
    float alignWeight;
    uint8_t aligned;
    uint64_t layerName;             // a second request started beside the clip, 0 for none
    uint32_t plays;                 // plays started, for callers that count them
    AnimationComponent* component;  // the component it last played on

    static void Init(MotionRequest* request);
    // Plays `name` (the component's override clip when one is selected, consumed by this
    // play): a filed clip plays for its duration, anything else until it is stopped. False,
    // nothing played, without a component or while the graph refuses requests.
    static bool Play(MotionRequest* request, AnimationComponent* component, uint64_t name,
                     const AnimPlayParams& params, uint8_t flags);
    // As Play, aligned from `start` with one blend for both ends.
    static bool PlayFrom(MotionRequest* request, AnimationComponent* component, uint64_t name, uint8_t flag,
                         const Transform& start, float blend);
    static void SetEndTransform(MotionRequest* request, const Transform& end);
    static bool IsActive(const MotionRequest* request) { return request->status == kPlaying; }
    // The clip playing now, or null while nothing plays or the clip is not filed.
    static const AnimClip* CurrentClip(const MotionRequest* request);
    // Whether the clip carries the root track an alignment moves.
    static bool HasAlignmentTrack(const AnimClip* clip);
    static void Align(MotionRequest* request, const float window[2], const Transform& target, float weight);
    // Starts `name` beside the clip (no transform, the graph's own blends).
    static void PlayLayer(MotionRequest* request, uint64_t name) { request->layerName = name; }
    // Ends the current clip and forgets it.
    static void Reset(MotionRequest* request, AnimationComponent* component);
    // The graph lets go of the request's state: call before the request's memory goes.
    static void Release(MotionRequest* request);
};

// Selects the concrete clip (and its flag) the next generic request plays; null: nothing.
void SetOverrideClip(AnimationComponent* component, uint64_t clip, uint8_t flag);
// The start and stop turns of a locomotion: the angle (degrees) becomes the component's turn
// value; nothing without a component.
void StartTurn(AnimationComponent* component, uint64_t animationSetId, float angle);
void StopTurn(AnimationComponent* component, uint64_t animationSetId, float angle);
// Stores the three playback keys when the component exists.
void SetAnimationPlaybackKeys(AnimationComponent* component, uint64_t a, uint64_t b, uint64_t c);
