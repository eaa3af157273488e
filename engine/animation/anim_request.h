#pragma once

// Animation request channels: a component asks the owner's graph for a state through a
// channel and follows it there. A channel's status is 1 while its request plays and above 1
// once it ended; its progress is the state's normalised time, below 0 while nothing plays.

#include <cstdint>

#include "engine/world/transform.h"

struct AnimationComponent;

// One playing state of a graph.
struct AnimState {
    uint64_t nameHash;
    float normalisedTime;
    uint32_t flags;
    float clipDuration;  // seconds of the state's clip, 0 without one

    static uint64_t GetNameHash(const AnimState* state) { return state->nameHash; }
    static float GetNormalisedTime(const AnimState* state) { return state->normalisedTime; }
};

// The graph of an animation component: the full-body state it plays and whether it refuses
// new requests.
struct AnimGraph {
    AnimState* activeState;
    uint8_t blocked;
    Transform root;  // the graph's root, in the entity's frame

    // out := the root transform; a rotation never set (all zero) reads as the identity.
    static void GetRootTransform(const AnimGraph* graph, Transform* out) {
        *out = graph->root;
        const Quat& q = out->rotation;
        if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 0.0f) out->rotation = Quat{};
    }
    static void SetRootTransform(AnimGraph* graph, const Transform& root) { graph->root = root; }

    static AnimState* GetActiveState(const AnimGraph* graph) {
        return graph != nullptr ? graph->activeState : nullptr;
    }
    static bool IsBlocked(const AnimGraph* graph) { return graph != nullptr && graph->blocked != 0; }
};

// A blend weight of the graph.
struct AnimWeight {
    uint64_t name;
    uint8_t active;
    float value;

    static bool IsActive(const AnimWeight* weight) { return weight->active != 0; }
    static float GetValue(const AnimWeight* weight) { return weight->value; }
};

// A sub-graph: its parameter record, and of its current state the mode, the name, the state
// record's flag word and the tags it carries.
struct AnimSubGraph {
    static constexpr uint32_t kMaxStateTags = 4;

    uint64_t name;
    float value;
    float blendTime;
    int32_t stateMode;
    uint64_t stateName;  // 0: no current state
    uint32_t stateFlags;
    uint32_t stateTagCount;
    uint64_t stateTags[kMaxStateTags];

    // Whether the current state carries the tag; false for a null sub-graph.
    static bool HasTag(const AnimSubGraph* subGraph, uint64_t tag) {
        if (subGraph == nullptr) return false;
        for (uint32_t i = 0; i < subGraph->stateTagCount && i < kMaxStateTags; ++i)
            if (subGraph->stateTags[i] == tag) return true;
        return false;
    }
    // The current state becomes `stateName` with its flag word and tags (at most four kept).
    static void SetState(AnimSubGraph* subGraph, uint64_t stateName, uint32_t flags, const uint64_t* tags,
                         uint32_t tagCount) {
        subGraph->stateName = stateName;
        subGraph->stateFlags = flags;
        subGraph->stateTagCount = tagCount < kMaxStateTags ? tagCount : kMaxStateTags;
        for (uint32_t i = 0; i < subGraph->stateTagCount; ++i) subGraph->stateTags[i] = tags[i];
    }
};

struct AnimRequest {
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kPlaying = 1;
    static constexpr int32_t kEnded = 2;

    int32_t status;
    uint8_t flags;  // the request flags byte
    uint8_t mode;
    uint8_t takesGraph;  // a full-body request: its state becomes the graph's active state
    uint64_t key;
    float duration;  // seconds; 0 holds the state until it is stopped
    float blendIn;
    float blendOut;
    uint64_t targetName;  // the last target transform set, 0 for none
    AnimState state;

    static void Init(AnimRequest* channel);
    // Asks the component's graph for the state `key`; nothing without a component, and a
    // full-body request is refused while the graph is blocked.
    static bool Play(AnimRequest* channel, AnimationComponent* component, uint64_t key, uint8_t mode,
                     float blendIn, float blendOut, uint8_t flags, float duration, bool fullBody);
    // Advances a playing request by the frame step; one that reached its end has ended.
    static void Update(AnimRequest* channel, AnimationComponent* component);
    // The channel lets its request go and is idle again.
    static void Stop(AnimRequest* channel, AnimationComponent* component);
    static float GetProgress(const AnimRequest* channel, const AnimationComponent* component);
    static float GetDuration(const AnimRequest* channel, const AnimationComponent* component);
    static AnimState* GetActiveState(AnimRequest* channel, const AnimationComponent* component);
    static uint64_t* GetRequestKey(const AnimRequest* channel, uint64_t* out,
                                   const AnimationComponent* component);
    static bool IsRunning(const AnimRequest* channel, const AnimationComponent* component);
    // Points the playing state at a named target transform (null: none); a negative blend
    // keeps the state's own.
    static void SetTargetTransform(AnimRequest* channel, AnimationComponent* component, uint64_t name,
                                   const Transform* transform, float blend);
};

// A channel bound to a graph weight parameter.
struct AnimRequestB : AnimRequest {
    uint64_t parameter;

    static void Init(AnimRequestB* channel);
    static void InitWithParameter(AnimRequestB* channel, uint64_t parameter);
};
