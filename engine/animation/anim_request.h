#pragma once

// Animation request channels: a component asks the owner's graph for a state through a
// channel and follows it there. A channel's status is 1 while its request plays and above 1
// once it ended; its progress is the state's normalised time, below 0 while nothing plays.

#include <cstdint>

struct BlendStack;

#include "engine/animation/action_blend_record.h"
#include "engine/animation/anim_graph_player.h"
#include "engine/world/transform.h"

struct AnimationComponent;
struct TargetParams;
class WorldEntity;

struct AnimStateTracks;

// One playing state of a graph.
struct AnimState {
    uint64_t nameHash;
    float normalisedTime;
    uint32_t flags;
    float clipDuration;                    // seconds of the state's clip, 0 without one
    float playTime = 0.0f;                 // seconds played
    uint64_t clipKey = 0;                  // the clip it plays, 0 for none
    float blendWeights[2] = {1.0f, 1.0f};  // its two blend floats inside its layer
    uint8_t moving = 0;                    // its root motion moves the owner
    // The index of the object the state plays against in its owner's registry; -1 for none.
    // Kept beside the byte above, where it costs the record no size.
    int32_t objectIndex = -1;
    const AnimStateTracks* tracks = nullptr;  // named tracks its clip carries, not owned
    // The node's value, and the blend-in, blend-out and layer it hands an action that follows it.
    int32_t value = 0;
    float storedBlendIn = -1.0f;
    float storedBlendOut = -1.0f;
    uint8_t storedLayer = 2;
    Vec4 stateVector{};  // the vector the state reports to its owner

    static uint64_t GetNameHash(const AnimState* state) { return state->nameHash; }
    // The node's blend record: its two blend floats scaled by a and b, in mode 2.
    static ActionBlendRecord GetBlendRecord(const AnimState* state, float a, float b) {
        ActionBlendRecord record;
        record.values[0] = state->blendWeights[0] * a;
        record.values[1] = state->blendWeights[1] * b;
        return record;
    }
    // Whether the engine treats the state name as special (AnimStateNames).
    static bool IsSpecial(uint64_t name);
    static float GetNormalisedTime(const AnimState* state) { return state->normalisedTime; }
    static float GetTime(const AnimState* state) { return state->playTime; }
    // Of `count` names, the values of the tracks found: bit i of the answer set when names[i]
    // was found (out[i] then holds its value, else it keeps what it held).
    static uint32_t ReadTrackFloats(const AnimState* state, const uint64_t* names, int32_t count, float* out);
    static uint32_t ReadTrackTransforms(const AnimState* state, const uint64_t* names, int32_t count,
                                        Transform* out);
};

// The named tracks a state's clip carries: a float and a transform per name.
struct AnimStateTracks {
    static constexpr int32_t kMaxTracks = 4;
    struct Track {
        uint64_t name;
        float value;
        uint8_t hasValue;
        Transform transform;
        uint8_t hasTransform;
    };
    Track tracks[kMaxTracks];
    int32_t count;
};

// A blend layer of a graph: the states playing in it, first to last, and its weight.
struct AnimGraphLayer {
    static constexpr int32_t kMaxStates = 4;
    AnimState* states[kMaxStates];
    int32_t count;
    float weight;

    // The three blend values the layer is folded into the layers before it with: its weight
    // for each.
    static void GetBlendValues(const AnimGraphLayer* layer, float out[3]) {
        out[0] = out[1] = out[2] = layer->weight;
    }
};

// What tells a graph's users whether its two sides are swapped (a mirrored pose).
struct AnimSideSource {
    uint8_t swapped = 0;
    // The state the source plays, its clip (0 for none) and its play position.
    uint64_t stateName = 0;
    uint64_t clipKey = 0;
    float playPosition = 0.0f;
    // The blend-in of the node last started on the source (AnimGraph::SetNodeRecord), and how
    // many were started.
    float nodeBlendIn = 0.0f;
    uint32_t nodeStarts = 0;
    int32_t nodeLayer = 0;  // the layer the node was started on

    static bool IsSwapped(const AnimSideSource* source) { return source != nullptr && source->swapped != 0; }
    static uint64_t GetStateName(const AnimSideSource* source) {
        return source != nullptr ? source->stateName : 0;
    }
    static uint64_t GetClipKey(const AnimSideSource* source) {
        return source != nullptr ? source->clipKey : 0;
    }
    static float GetPlayPosition(const AnimSideSource* source) {
        return source != nullptr ? source->playPosition : 0.0f;
    }
};

// A record on a graph's record stack: its kind and the state it plays (null for none).
struct AnimGraphRecord {
    int32_t kind = 0;
    const AnimState* state = nullptr;
};

// The graph of an animation component: the full-body state it plays and whether it refuses
// new requests.
struct AnimGraph {
    static constexpr int32_t kMaxTags = 4;
    static constexpr int32_t kMaxLayers = 4;

    AnimState* activeState;
    uint8_t blocked;
    Transform root;  // the graph's root, in the entity's frame
    // The tags the current state carries, the blend layers playing now, whether a layer is
    // free for a new request, and how many times the request layers were cleared.
    uint64_t tags[kMaxTags];
    int32_t tagCount;
    AnimGraphLayer* layers[kMaxLayers];
    int32_t layerCount;
    uint8_t noFreeLayer;
    uint32_t layerClears;
    AnimGraphPlayer player;  // what the graph plays its current state with
    // The states the graph's asset holds, whether it is between two states, its occupied
    // request layers (bit i: layer i) and how many it has, and the last state requested of it
    // with that request's id (0 before the first).
    static constexpr int32_t kMaxKnownStates = 8;
    uint64_t knownStates[kMaxKnownStates] = {};
    int32_t knownStateCount = 0;
    uint8_t busy = 0;
    uint64_t layerMask = 0;
    int32_t layerLimit = 64;
    uint64_t requestedState = 0;
    uint32_t requestId = 0;
    float requestBlend[2] = {};
    uint8_t requestMode = 0;
    uint64_t lastSignal = 0;  // the last signal an action playing on the graph took
    // The layered blend stack the graph folds its blend state from; null while it has none.
    const BlendStack* blendStack = nullptr;
    AnimSideSource sideSource;
    // The parameter names the owner added to the graph, each with the flag it was added with;
    // a name beyond the capacity is not kept.
    static constexpr int32_t kMaxNames = 8;
    uint64_t names[kMaxNames] = {};
    uint8_t nameFlags[kMaxNames] = {};
    int32_t nameCount = 0;

    static bool HoldsName(const AnimGraph* graph, uint64_t name) {
        for (int32_t i = 0; i < graph->nameCount; ++i)
            if (graph->names[i] == name) return true;
        return false;
    }
    // False when the graph has no room left for another name.
    static bool AddName(AnimGraph* graph, uint64_t name, uint8_t flag) {
        if (graph->nameCount >= kMaxNames) return false;
        graph->names[graph->nameCount] = name;
        graph->nameFlags[graph->nameCount] = flag;
        ++graph->nameCount;
        return true;
    }

    // The flags of the graph's playing state of that id (the active one or one in a blend
    // layer); 0 without a graph or such a state.
    static uint32_t NodeFlags(const AnimGraph* graph, uint64_t id);
    // The active state's id (its name hash); 0 without a graph or an active state.
    static uint64_t GetActiveStateId(const AnimGraph* graph) {
        const AnimState* state = GetActiveState(graph);
        return state != nullptr ? state->nameHash : 0;
    }
    static const AnimSideSource* GetSideSource(const AnimGraph* graph) {
        return graph != nullptr ? &graph->sideSource : nullptr;
    }
    static AnimSideSource* GetSideSource(AnimGraph* graph) {
        return graph != nullptr ? &graph->sideSource : nullptr;
    }
    // Starts the node on the graph's side source with the request's parameters: the source
    // plays it from the parameters' start time, blending in over their blend-in. False
    // without a graph or a node.
    static bool SetNodeRecord(AnimGraph* graph, uint64_t node, const TargetParams* params);
    // The graph's record stack, bottom first.
    static constexpr int32_t kMaxRecords = 4;
    AnimGraphRecord records[kMaxRecords] = {};
    int32_t recordCount = 0;

    // False when the stack is full.
    static bool PushRecord(AnimGraph* graph, const AnimGraphRecord& record) {
        if (graph->recordCount >= kMaxRecords) return false;
        graph->records[graph->recordCount++] = record;
        return true;
    }
    static void PopRecord(AnimGraph* graph) {
        if (graph->recordCount > 0) --graph->recordCount;
    }
    // The record on top of the stack; null without a graph or a record.
    static const AnimGraphRecord* GetTopRecord(const AnimGraph* graph) {
        return graph != nullptr && graph->recordCount > 0 ? &graph->records[graph->recordCount - 1] : nullptr;
    }

    static bool HasState(const AnimGraph* graph, uint64_t state) {
        if (graph == nullptr) return false;
        for (int32_t i = 0; i < graph->knownStateCount && i < kMaxKnownStates; ++i)
            if (graph->knownStates[i] == state) return true;
        return false;
    }
    // False when the graph is full or already holds the state.
    static bool AddKnownState(AnimGraph* graph, uint64_t state) {
        if (graph->knownStateCount >= kMaxKnownStates || HasState(graph, state)) return false;
        graph->knownStates[graph->knownStateCount++] = state;
        return true;
    }
    // Values the graph's asset files under name hashes (a movement style, say), for its users.
    static constexpr int32_t kMaxHashValues = 8;
    uint64_t hashKeys[kMaxHashValues] = {};
    uint64_t hashValues[kMaxHashValues] = {};
    int32_t hashValueCount = 0;

    // The value under the key; the fallback without a graph or a value.
    static uint64_t LookupHash(const AnimGraph* graph, uint64_t key, uint64_t fallback) {
        if (graph == nullptr) return fallback;
        for (int32_t i = 0; i < graph->hashValueCount && i < kMaxHashValues; ++i)
            if (graph->hashKeys[i] == key) return graph->hashValues[i];
        return fallback;
    }
    // Files or replaces the value under the key; false when the graph holds no room for it.
    static bool SetHash(AnimGraph* graph, uint64_t key, uint64_t value) {
        for (int32_t i = 0; i < graph->hashValueCount && i < kMaxHashValues; ++i) {
            if (graph->hashKeys[i] != key) continue;
            graph->hashValues[i] = value;
            return true;
        }
        if (graph->hashValueCount >= kMaxHashValues) return false;
        graph->hashKeys[graph->hashValueCount] = key;
        graph->hashValues[graph->hashValueCount++] = value;
        return true;
    }
    // The clip nodes the graph plays by clip name: each at its phase (0 to 1) with the value it
    // reports; a node plays on from phase 0 when it starts and is held at 1.
    struct ClipNode {
        uint64_t clip = 0;
        float phase = 0.0f;
        float value = 0.0f;
        float rate = 1.0f;
    };
    static constexpr int32_t kMaxClipNodes = 8;
    ClipNode clipNodes[kMaxClipNodes] = {};
    int32_t clipNodeCount = 0;
    // The node of that clip, or null (also for a null graph).
    static const ClipNode* FindClipNode(const AnimGraph* graph, uint64_t clip);
    // Starts the clip's node at phase 0 (the node it has, else a new one); null when full.
    static ClipNode* StartClipNode(AnimGraph* graph, uint64_t clip);
    // Every node's phase moves on by step times its rate; its value follows the phase.
    static void AdvanceClipNodes(AnimGraph* graph, float step);
    static bool IsBusy(const AnimGraph* graph) { return graph != nullptr && graph->busy != 0; }
    // Whether a new action may start: the graph is neither blocked nor between states.
    static bool AcceptsAction(const AnimGraph* graph) {
        return graph != nullptr && graph->blocked == 0 && graph->busy == 0;
    }
    // The index of the first free request layer: the trailing one bits of the layer mask.
    static int32_t FirstFreeLayer(const AnimGraph* graph);
    // Drops the request layers the mask names (255: all of them).
    static void ResetLayers(AnimGraph* graph, uint8_t mask);
    // Asks the graph for the state with the two blend values and the mode; returns the
    // request's id, 0 without a graph.
    static uint32_t RequestState(AnimGraph* graph, uint64_t state, float blendA, float blendB, uint8_t mode);

    static bool HasTag(const AnimGraph* graph, uint64_t tag) {
        if (graph == nullptr) return false;
        for (int32_t i = 0; i < graph->tagCount && i < kMaxTags; ++i)
            if (graph->tags[i] == tag) return true;
        return false;
    }
    // The request layers the mask names are dropped (255: all of them).
    static void ClearLayers(AnimGraph* graph, int32_t mask) {
        if (graph != nullptr && mask != 0) ++graph->layerClears;
    }
    static bool HasFreeLayer(const AnimGraph* graph) { return graph != nullptr && graph->noFreeLayer == 0; }
    static AnimState* GetCurrentState(const AnimGraph* graph) { return GetActiveState(graph); }
    // The player of the state the graph plays now; null without a graph or a playing state.
    static const AnimGraphPlayer* GetCurrentPlayer(const AnimGraph* graph) {
        return graph != nullptr && graph->player.state != 0 ? &graph->player : nullptr;
    }
    // out := the current state's name hash, 0 without a graph or a state.
    static uint64_t* GetCurrentStateHash(const AnimGraph* graph, uint64_t* out) {
        const AnimState* state = GetActiveState(graph);
        *out = state != nullptr ? state->nameHash : 0;
        return out;
    }

    // out := the root transform; a rotation never set (all zero) reads as the identity.
    static void GetRootTransform(const AnimGraph* graph, Transform* out) {
        *out = graph->root;
        const Quat& q = out->rotation;
        if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 0.0f) out->rotation = Quat{};
    }
    static void SetRootTransform(AnimGraph* graph, const Transform& root) { graph->root = root; }

    // The nodes the graph's data made, as a visitor meets them: the node's type key and name,
    // its seat-one byte, the transform it places and its normalised time.
    struct Node {
        uint64_t typeKey;
        uint64_t name;
        uint8_t seatOne;
        Transform transform;
        float normalisedTime;
    };
    // The transform the active state's record aims at (where an exit ends, say), and the state
    // it was set for (0: none).
    Transform activeTarget;
    uint64_t activeTargetState = 0;
    static constexpr int32_t kMaxNodes = 8;
    Node nodes[kMaxNodes] = {};
    int32_t nodeCount = 0;
    // False when the graph holds kMaxNodes already.
    static bool AddNode(AnimGraph* graph, const Node& node) {
        if (graph->nodeCount >= kMaxNodes) return false;
        graph->nodes[graph->nodeCount++] = node;
        return true;
    }
    // Each node in order, until the visitor answers false.
    using NodeVisitor = bool (*)(Node* node, void* context);
    static void VisitNodes(AnimGraph* graph, NodeVisitor visit, void* context) {
        for (int32_t i = 0; graph != nullptr && i < graph->nodeCount && i < kMaxNodes; ++i)
            if (!visit(&graph->nodes[i], context)) return;
    }
    // Every node whose type key the predicate takes gets the transform.
    static void SetNodeTransforms(AnimGraph* graph, const Transform& transform,
                                  bool (*takes)(uint64_t typeKey)) {
        for (int32_t i = 0; graph != nullptr && i < graph->nodeCount && i < kMaxNodes; ++i)
            if (takes(graph->nodes[i].typeKey)) graph->nodes[i].transform = transform;
    }

    static AnimState* GetActiveState(const AnimGraph* graph) {
        return graph != nullptr ? graph->activeState : nullptr;
    }
    // The graph's first node: the first state of its first blend layer; null without one.
    static const AnimState* GetFirstNode(const AnimGraph* graph) {
        if (graph == nullptr || graph->layerCount < 1 || graph->layers[0] == nullptr) return nullptr;
        return graph->layers[0]->count > 0 ? graph->layers[0]->states[0] : nullptr;
    }
    static bool IsBlocked(const AnimGraph* graph) { return graph != nullptr && graph->blocked != 0; }
    static bool IsInState(const AnimGraph* graph, uint64_t state) {
        return state != 0 && GetActiveStateId(graph) == state;
    }

    // The transform the last request aimed at, when it named one.
    Transform requestTarget;
    uint8_t requestHasTarget = 0;
    // Asks for the state with the request's blends, mode and target (null: the defaults);
    // returns the request's id, 0 without a graph.
    static uint32_t RequestStateB(AnimGraph* graph, uint64_t state, const TargetParams* params);

    // Transforms the graph's pose gives under name keys (a hand, a grip), in world space.
    static constexpr int32_t kMaxNamedTransforms = 4;
    uint64_t transformKeys[kMaxNamedTransforms] = {};
    Transform namedTransforms[kMaxNamedTransforms];
    int32_t namedTransformCount = 0;
    // False (out untouched) while the pose gives no transform of that key.
    static bool QueryTransform(const AnimGraph* graph, uint64_t key, Transform* out);
    // Files or replaces the transform; false when the graph holds no room for it.
    static bool SetNamedTransform(AnimGraph* graph, uint64_t key, const Transform& transform);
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
    // What a request made through TargetParams asked for: the flags word, layer and follow
    // bytes, its start time and target transform, the float and motion targets set on it, the
    // channel's request serial and refreshes, and the last state it played (kept after it ends).
    uint32_t flagsWord;
    uint8_t layer;
    uint8_t follow;
    uint8_t untagged;
    uint8_t onGraphB;
    uint32_t id;
    uint32_t refreshes;
    float startTime;
    Transform target;
    uint8_t hasTarget;
    uint64_t floatTargetName;
    float floatTarget;
    float floatTargetDuration;
    const void* motionRecord;
    float motionRate;
    AnimState lastState;
    uint8_t hasLastState;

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

    // Plays the state as the request record says: the state becomes the current state of the
    // second graph when the component has one, else of the first. Refused (false) without a
    // component or while that graph is blocked. The state's clip is the one filed under its
    // hash; without one the state holds until stopped.
    static bool Play(AnimRequest* channel, AnimationComponent* component, uint64_t state,
                     const TargetParams& params, uint32_t flagsWord);
    static void Refresh(AnimRequest* channel) { ++channel->refreshes; }
    // Plays the clip itself on the channel (not a graph state), from the start time with the
    // blend; the four trailing words are the engine's request options.
    static bool PlayKeyed(AnimRequest* channel, AnimationComponent* component, uint64_t clip, float startTime,
                          float blend, int32_t a, int32_t b, int32_t c, int32_t d);
    static bool HasFinished(const AnimRequest* channel) { return channel->status > kPlaying; }
    // The named target transform of the playing request; false while nothing plays.
    static bool SetTargetTransform(AnimRequest* channel, AnimationComponent* component, uint64_t name,
                                   int32_t one, const Transform* transform, float blend, uint32_t extra);
    static void SetTargetFloat(AnimRequest* channel, AnimationComponent* component, uint64_t name,
                               float value, uint32_t flags, int32_t zero, float duration);
    static void SetTargetMotion(AnimRequest* channel, const void* motionRecord, const Transform& transform,
                                const WorldEntity* entity, float rate);
    // The last state the channel played, or null when it never played one.
    static AnimState* GetLastState(AnimRequest* channel) {
        return channel->hasLastState != 0 ? &channel->lastState : nullptr;
    }
};

// A request made directly on a component's graph (`AnimationComponent::GetGraph`) rather than
// through a channel the caller owns.
struct AnimationGraph {
    // Requests the state `requestId` as the record says; *result gets the graph's id for the
    // request (0 without a graph), which the caller hands back to its own caller unchanged.
    static uint32_t* Request(AnimGraph* graph, uint32_t* result, uint64_t requestId,
                             const TargetParams* params);
};

// A channel bound to a graph weight parameter.
struct AnimRequestB : AnimRequest {
    uint64_t parameter;

    static void Init(AnimRequestB* channel);
    static void InitWithParameter(AnimRequestB* channel, uint64_t parameter);
};
