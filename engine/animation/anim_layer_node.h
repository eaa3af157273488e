#pragma once

// Layer nodes of an animation component: a named node that plays one clip at a time on a
// layer of the owner's animation (a clip node) or a small graph of its own (a graph node), with
// a weight that fades toward a target. A clip node takes requests into a 64-slot occupancy
// mask; a graph node plays states directly and keeps, per state, the sync record of the
// state key and rate it runs under. The component's sync record says what its ambient layer
// and its mirrored animation play.

#include <cstdint>

#include "engine/animation/resource_ref.h"
#include "engine/world/transform.h"

struct AnimationComponent;
struct AnimPlayRequest;

// A request to a layer node: its kind, blend time, whether it may interrupt, and the graph
// request's default vectors and values.
struct AnimLayerRequest {
    int32_t kind = 0;
    float blend = 0.0f;
    uint8_t interrupts = 0;
    Vec4 vectors[2] = {};
    float values[2] = {-1.0f, -1.0f};
    float rate = 1.0f;
};

// What a state of a graph node runs under.
struct AnimStateSync {
    uint64_t stateKey = 0;
    float rate = 1.0f;
};

// The component's sync record: the ambient clip, state key, rate and override clip, and the
// mirrored animation's normalised time and state index.
struct AnimSyncRecord {
    uint64_t ambientClip = 0;
    uint64_t ambientStateKey = 0;
    float ambientRate = 1.0f;
    uint64_t ambientOverrideClip = 0;
    float mirrorTime = 0.0f;
    int32_t mirrorIndex = 0;
};

struct AnimLayerNode {
    static constexpr int32_t kClipNode = 1;
    static constexpr int32_t kGraphNode = 2;
    static constexpr int32_t kSlotCount = 64;

    uint64_t name = 0;
    int32_t kind = kClipNode;
    // The weight now, where it fades to, over how long and in which mode, and how often it was
    // asked to fade.
    float weight = 0.0f;
    float targetWeight = 0.0f;
    float blendTime = 0.0f;
    int32_t fadeMode = 0;
    uint32_t fades = 0;
    // Clip node: the clip it plays (0: none), its occupied request slots and how many it has,
    // the requests it took and the last request.
    uint64_t currentClip = 0;
    uint64_t occupancy = 0;
    int32_t slotCount = kSlotCount;
    uint32_t requests = 0;
    AnimLayerRequest lastRequest;
    // Clip node: where its clip stands now (normalised), as a play request or its owner sets it.
    float clipTime = 0.0f;
    // Graph node: its current state (name, clip, the state's sync record), the states it was
    // asked to play directly and how often.
    uint64_t stateName = 0;
    uint64_t stateClip = 0;
    AnimStateSync stateSync;
    uint64_t playedState = 0;
    uint32_t directPlays = 0;

    static float GetWeight(const AnimLayerNode* node) { return node->weight; }
    // Fades the weight to `target` over `blendTime` seconds (at once for 0 or less).
    static void SetFloat(AnimLayerNode* node, float target, float blendTime, int32_t mode);
    // The index of the lowest free request slot, or -1 when all 64 are taken.
    static int32_t FirstFreeSlot(const AnimLayerNode* node);
    static bool HasFreeSlot(const AnimLayerNode* node);
    // Clip node: plays the clip the reference resolves to (its current key); false without a
    // resolved clip or a free slot.
    static bool Request(AnimLayerNode* node, const ResourceRef& clip, const AnimLayerRequest& request);
    // Graph node: plays the state at once; its clip is the component's ambient override clip.
    static void PlayDirect(AnimLayerNode* node, uint64_t state, const AnimLayerRequest& request,
                           uint64_t clip);
    // Steps every fade by the frame step.
    static void Advance(AnimLayerNode* node, float step);
};

namespace AnimLayers {
constexpr int32_t kMaxNodes = 4;
// The component's node of that name, or null (also for a null component).
AnimLayerNode* Find(const AnimationComponent* component, uint64_t name);
// The node of that name, made with the kind when the component has none; null when it holds
// kMaxNodes already or for a null component.
AnimLayerNode* Add(const AnimationComponent* component, uint64_t name, int32_t kind);
// The component's sync record (made on first use); null for a null component.
AnimSyncRecord* GetSyncRecord(const AnimationComponent* component);
// How many nodes the component has, and node `index` in the order they were made (null past
// the count or for a null component).
int32_t Count(const AnimationComponent* component);
AnimLayerNode* At(const AnimationComponent* component, int32_t index);
// Request flag of a play that goes on a layer of its own rather than on the base layer.
constexpr uint32_t kLayeredPlay = 0x1;
// Plays a clip request (blend-in timing[0], start position values[1]): a layered request on the
// clip node that plays the clip already, else on a new clip node named after the clip; any other
// on the base layer, the first node, made when the component has none. Null when there is no
// room or no component.
AnimLayerNode* Play(const AnimationComponent* component, const AnimPlayRequest& request);
// Steps the fades of every node of every component.
void AdvanceAll(float step);
// Drops what the component kept (its owner let it go).
void Forget(const AnimationComponent* component);
// Layer nodes that play a clip now, of the given clip (0: any), over every component.
int32_t CountPlaying(uint64_t clip);
void Reset();
}  // namespace AnimLayers
