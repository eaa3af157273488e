#pragma once

// The states of a graph as a mirroring owner reads them: each state the graph's asset knows has
// an index (1 for the first, 0 for a state it does not know), every playing state can be
// visited, found by index, and a state can be played directly on the graph with a sync record
// that names the index and time it mirrors. The component's mirror record holds the name and
// level of the animation it mirrors.

#include <cstdint>

#include "engine/animation/anim_request.h"

struct AnimationComponent;

// What a directly played state runs in step with: the normalised time it started at and the
// index of the state it mirrors (0: none).
struct AnimStateSyncIndex {
    float time = 0.0f;
    int32_t index = 0;
};

// A direct request: the transform to play at, the blends, rate, start time and the direct flag.
struct AnimDirectRequest {
    Transform at;
    int32_t index = -1;
    float targetBlend[2] = {};
    float holdBlend[2] = {};
    float rate = 1.0f;
    float startTime = 0.0f;
    uint8_t direct = 1;
};

struct AnimMirrorRecord {
    uint64_t name = 0;
    int32_t level = 0;
};

namespace AnimGraphStates {
// The state's index in the graph (1 + its place among the states the asset knows), 0 for a
// null state or one the asset does not know.
int32_t IndexOf(const AnimGraph* graph, const AnimState* state);
// The playing state of that index (the active state, then the layers' states), or null.
const AnimState* FindStateByIndex(const AnimGraph* graph, int32_t index);
// Visits the active state and every layer's states; `context` is passed through.
void ForEachState(AnimGraph* graph,
                  void (*visit)(AnimState* state, const AnimStateSyncIndex* sync, void* context),
                  void* context);
// Plays the state at once as the graph's active state, in step with the sync record.
void PlayDirect(AnimGraph* graph, uint64_t state, const AnimDirectRequest& request,
                const AnimStateSyncIndex& sync);
// Direct plays of the graph so far, and its directly played state (null before the first).
uint32_t CountDirectPlays(const AnimGraph* graph);
AnimState* GetDirectState(AnimGraph* graph);
// The component's mirror record (made on first use); null for a null component.
AnimMirrorRecord* GetMirrorRecord(const AnimationComponent* component);
// Drops what was kept for the graph and the component.
void Forget(const AnimGraph* graph, const AnimationComponent* component);
void Reset();
}  // namespace AnimGraphStates
