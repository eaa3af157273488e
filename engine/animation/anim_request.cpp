/*
 * Runs animation requests on a component and keeps the bookkeeping of the graphs they play on. A
 * channel is set up by Init and started by a Play; Update then moves its normalised time on until
 * the clip ends or Stop is called. While a play holds a graph, the graph's activeState points into
 * the channel itself, so the channel must stay in place until it has ended, been stopped or been
 * replaced there. The AnimGraph functions record state requests, named transforms and clip nodes
 * on the graph for others to read.
 */
#include "engine/animation/anim_request.h"

#include "engine/animation/animation.h"
#include "engine/animation/graph_action.h"
#include "engine/animation/target_params.h"
#include "engine/core/time.h"

#include <algorithm>
#include <bit>

namespace {

// Shared by all channels and raised before use, so the first request gets id 1.
uint32_t g_requestSerial = 0;

// Takes the channel's state off whichever graph still points at it. The comparison matters:
// another channel may have taken the graph since, and its state must stay active.
void ReleaseGraph(AnimRequest* channel, AnimationComponent* component) {
    if (component == nullptr) return;
    if (component->graph.activeState == &channel->state) component->graph.activeState = nullptr;
    if (component->graphB.activeState == &channel->state) component->graphB.activeState = nullptr;
}

}  // namespace

// Looks up each name among the state's tracks and returns a mask in which bit i says out[i] was
// written: with the first and third of three names found it returns 5. Entries not found keep what
// the caller put there. The mask has 32 bits, so names past the 32nd are ignored.
uint32_t AnimState::ReadTrackFloats(const AnimState* state, const uint64_t* names, int32_t count,
                                    float* out) {
    uint32_t found = 0;
    if (state == nullptr || state->tracks == nullptr) return 0;
    for (int32_t i = 0; i < count && i < 32; ++i)
        for (int32_t t = 0; t < state->tracks->count && t < AnimStateTracks::kMaxTracks; ++t) {
            const AnimStateTracks::Track& track = state->tracks->tracks[t];
            if (track.name != names[i] || track.hasValue == 0) continue;
            out[i] = track.value;
            // The scan goes on after a match, so of several tracks with the same name the last one
            // holding a value wins.
            found |= 1u << i;
        }
    return found;
}

// Works as ReadTrackFloats does, mask and limits included, but takes a track only when it holds a
// transform.
uint32_t AnimState::ReadTrackTransforms(const AnimState* state, const uint64_t* names, int32_t count,
                                        Transform* out) {
    uint32_t found = 0;
    if (state == nullptr || state->tracks == nullptr) return 0;
    for (int32_t i = 0; i < count && i < 32; ++i)
        for (int32_t t = 0; t < state->tracks->count && t < AnimStateTracks::kMaxTracks; ++t) {
            const AnimStateTracks::Track& track = state->tracks->tracks[t];
            if (track.name != names[i] || track.hasTransform == 0) continue;
            out[i] = track.transform;
            found |= 1u << i;
        }
    return found;
}

bool AnimRequest::Play(AnimRequest* channel, AnimationComponent* component, uint64_t state,
                       const TargetParams& params, uint32_t flagsWord) {
    if (component == nullptr) return false;
    AnimGraph* graph = AnimationComponent::GetGraphB(component);
    if (graph == nullptr) graph = &component->graph;
    // Tested before anything is changed, so a refused play leaves the channel and its running
    // state as they were.
    if (AnimGraph::IsBlocked(graph)) return false;
    // Lets go of both graphs first, since the new play may land on a different one than the last;
    // otherwise the old graph would go on pointing at this state.
    ReleaseGraph(channel, component);
    const AnimClip* clip = AnimationComponent::GetResource(component, state);
    // A state with no clip of its own plays the resource its owner carries into requests.
    if (clip == nullptr && component->carriedResource != 0)
        clip = AnimationComponent::GetResource(component, component->carriedResource);
    channel->status = kPlaying;
    channel->key = state;
    channel->mode = params.RequestMode();
    channel->blendIn = params.blendIn;
    channel->blendOut = params.blendOut;
    channel->flags = 0;
    // Without a clip, or with one of no length, the duration is 0 and Update never moves or ends
    // the request; it then plays until Stop or another Play.
    channel->duration = clip != nullptr && clip->duration > 0.0f ? clip->duration : 0.0f;
    channel->takesGraph = 1;
    channel->targetName = 0;
    channel->flagsWord = flagsWord;
    channel->layer = params.Layer();
    channel->follow = params.Follow();
    channel->untagged = params.Untagged();
    channel->onGraphB = graph == &component->graphB ? 1 : 0;
    channel->id = ++g_requestSerial;
    channel->startTime = params.startTime > 0.0f ? params.startTime : 0.0f;
    channel->target = params.target;
    channel->hasTarget = params.HasTarget();
    // Float target and motion belong to one play and are dropped here, so SetTargetFloat and
    // SetTargetMotion have to come after this call.
    channel->floatTargetName = 0;
    channel->motionRecord = nullptr;
    channel->state = AnimState{state, channel->startTime, 0, channel->duration};
    channel->state.clipKey = clip != nullptr ? clip->key : 0;
    // Filled at once, so a reader finds a last state even before the first Update.
    channel->lastState = channel->state;
    channel->hasLastState = 1;
    graph->activeState = &channel->state;
    return true;
}

bool AnimRequest::SetTargetTransform(AnimRequest* channel, AnimationComponent* component, uint64_t name,
                                     int32_t /*one*/, const Transform* transform, float /*blend*/,
                                     uint32_t /*extra*/) {
    if (component == nullptr || channel->status != kPlaying) return false;
    channel->targetName = name;
    // A null transform changes the name alone; the target given earlier, by Play for instance,
    // stays in force.
    if (transform != nullptr) {
        channel->target = *transform;
        channel->hasTarget = 1;
    }
    return true;
}

// Unlike the transform target, this is accepted whether or not the channel is playing.
void AnimRequest::SetTargetFloat(AnimRequest* channel, AnimationComponent* component, uint64_t name,
                                 float value, uint32_t /*flags*/, int32_t /*zero*/, float duration) {
    if (component == nullptr) return;
    channel->floatTargetName = name;
    channel->floatTarget = value;
    channel->floatTargetDuration = duration;
}

void AnimRequest::SetTargetMotion(AnimRequest* channel, const void* motionRecord, const Transform& transform,
                                  const WorldEntity* /*entity*/, float rate) {
    (void)transform;  // the motion runs from where the request's own target puts the state
    // Only the pointer is kept, so the record must outlive its use by the channel.
    channel->motionRecord = motionRecord;
    channel->motionRate = rate;
}

void AnimRequest::Init(AnimRequest* channel) {
    *channel = {};
    // A time of -1 marks a channel with nothing playing, as Stop leaves it and as GetProgress
    // reports it.
    channel->state.normalisedTime = -1.0f;
}

// Plays a key for a duration the caller gives, without looking up a clip. Only a full-body play
// takes the component's main graph, and only that one is refused while the graph is blocked; any
// other runs beside whatever the graph does.
bool AnimRequest::Play(AnimRequest* channel, AnimationComponent* component, uint64_t key, uint8_t mode,
                       float blendIn, float blendOut, uint8_t flags, float duration, bool fullBody) {
    if (component == nullptr) return false;
    if (fullBody && AnimGraph::IsBlocked(&component->graph)) return false;
    ReleaseGraph(channel, component);
    channel->status = kPlaying;
    channel->key = key;
    channel->mode = mode;
    channel->blendIn = blendIn;
    channel->blendOut = blendOut;
    channel->flags = flags;
    // A negative or NaN duration becomes 0, which Update treats as a play without an end.
    channel->duration = duration > 0.0f ? duration : 0.0f;
    channel->takesGraph = fullBody ? 1 : 0;
    channel->targetName = 0;
    channel->state = {key, 0.0f, 0, 0.0f};
    if (fullBody) component->graph.activeState = &channel->state;
    return true;
}

bool AnimRequest::PlayKeyed(AnimRequest* channel, AnimationComponent* component, uint64_t clip,
                            float startTime, float blend, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/,
                            int32_t /*d*/) {
    const AnimClip* resource = AnimationComponent::GetResource(component, clip);
    // An unknown clip still plays, but with duration 0 its time stays at startTime.
    const float duration = resource != nullptr ? resource->duration : 0.0f;
    if (!Play(channel, component, clip, 2, blend, blend, 0, duration, false)) return false;
    // Has to follow Play, which sets the time to 0. The value is a fraction of the clip, not
    // seconds: 0.5 starts halfway.
    channel->state.normalisedTime = startTime;
    return true;
}

// Moves a playing request on by the frame time and ends it at the end of its clip. Requests
// without a duration are skipped, which also keeps the division below from dividing by 0.
void AnimRequest::Update(AnimRequest* channel, AnimationComponent* component) {
    if (component == nullptr || channel->status != kPlaying || channel->duration <= 0.0f) return;
    // Normalised time grows by the share of the clip the frame covers: 0.5 s of a 2 s clip adds
    // 0.25. playTime counts the same frame undivided.
    channel->state.normalisedTime += GetFrameDeltaTime() / channel->duration;
    channel->state.playTime += GetFrameDeltaTime();
    channel->lastState = channel->state;
    if (channel->state.normalisedTime < 1.0f) return;
    channel->state.normalisedTime = 1.0f;
    // Copied again after the clamp, so the last state of an ended request stands at exactly 1 and
    // not past it.
    channel->lastState = channel->state;
    channel->status = kEnded;
    // The graph is freed on the frame the request ends, while the channel keeps its key and last
    // state for readers.
    ReleaseGraph(channel, component);
}

// Goes idle at once, whatever the status was. The key stays in the channel, but GetRequestKey
// answers 0 from here on; lastState is left as it was.
void AnimRequest::Stop(AnimRequest* channel, AnimationComponent* component) {
    channel->status = kIdle;
    channel->state.normalisedTime = -1.0f;
    ReleaseGraph(channel, component);
}

float AnimRequest::GetProgress(const AnimRequest* channel, const AnimationComponent* component) {
    // An ended request answers -1 as well, although its state stands at 1, so a caller cannot wait
    // for a progress of 1 here.
    if (component == nullptr || channel->status != kPlaying) return -1.0f;
    return channel->state.normalisedTime;
}

float AnimRequest::GetDuration(const AnimRequest* channel, const AnimationComponent* component) {
    if (component == nullptr || channel->status != kPlaying) return -1.0f;
    return channel->duration;
}

// The pointer leads into the channel, so later Updates show through it and another Play overwrites
// what it points at.
AnimState* AnimRequest::GetActiveState(AnimRequest* channel, const AnimationComponent* component) {
    if (component == nullptr || channel->status != kPlaying) return nullptr;
    return &channel->state;
}

// Answers the key for an ended request too, not just a playing one, so a caller can still tell
// what finished; 0 means idle or no component.
uint64_t* AnimRequest::GetRequestKey(const AnimRequest* channel, uint64_t* out,
                                     const AnimationComponent* component) {
    *out = component != nullptr && channel->status != kIdle ? channel->key : 0;
    return out;
}

bool AnimRequest::IsRunning(const AnimRequest* channel, const AnimationComponent* component) {
    return component != nullptr && channel->status == kPlaying;
}

void AnimRequest::SetTargetTransform(AnimRequest* channel, AnimationComponent* component, uint64_t name,
                                     const Transform* transform, float blend) {
    (void)blend;
    if (component == nullptr || channel->status != kPlaying) return;
    // A null transform clears the name here, where the overload returning bool would keep the one
    // it is given.
    channel->targetName = transform != nullptr ? name : 0;
}

void AnimRequestB::Init(AnimRequestB* channel) {
    AnimRequest::Init(channel);
    // The base Init resets only the AnimRequest part, so the parameter needs its own reset.
    channel->parameter = 0;
}

void AnimRequestB::InitWithParameter(AnimRequestB* channel, uint64_t parameter) {
    // Comes first, because Init sets the parameter to 0.
    Init(channel);
    channel->parameter = parameter;
}

// Looks at the active state first and then through the layers in order, and the first state of
// that name decides. 0 can mean either no such state or one without flags.
uint32_t AnimGraph::NodeFlags(const AnimGraph* graph, uint64_t id) {
    if (graph == nullptr) return 0;
    if (graph->activeState != nullptr && graph->activeState->nameHash == id) return graph->activeState->flags;
    for (int32_t i = 0; i < graph->layerCount && i < kMaxLayers; ++i) {
        const AnimGraphLayer* layer = graph->layers[i];
        if (layer == nullptr) continue;
        for (int32_t j = 0; j < layer->count && j < AnimGraphLayer::kMaxStates; ++j)
            if (layer->states[j] != nullptr && layer->states[j]->nameHash == id)
                return layer->states[j]->flags;
    }
    return 0;
}

uint32_t* AnimationGraph::Request(AnimGraph* graph, uint32_t* result, uint64_t requestId,
                                  const TargetParams* params) {
    *result = AnimGraph::RequestStateB(graph, requestId, params);
    return result;
}

int32_t AnimGraph::FirstFreeLayer(const AnimGraph* graph) {
    // Counts the taken layers from bit 0 up to the first gap: a mask of binary 1011 gives 2. A
    // null graph answers 0, the same as an empty one.
    return graph != nullptr ? std::countr_one(graph->layerMask) : 0;
}

void AnimGraph::ResetLayers(AnimGraph* graph, uint8_t mask) {
    if (graph == nullptr || mask == 0) return;
    // The mask has eight bits, so only the first eight layers can be reset; the bits above them in
    // layerMask stay.
    ClearLayers(graph, mask);
    graph->layerMask &= ~static_cast<uint64_t>(mask);
}

// Notes the request on the graph and returns its id. There is room for one request: a second call
// overwrites the first, and the id tells them apart.
uint32_t AnimGraph::RequestState(AnimGraph* graph, uint64_t state, float blendA, float blendB, uint8_t mode) {
    if (graph == nullptr) return 0;
    graph->requestedState = state;
    graph->requestBlend[0] = blendA;
    graph->requestBlend[1] = blendB;
    graph->requestMode = mode;
    // Ids count from 1 and skip 0 when they wrap, so 0 never names a request.
    graph->requestId = graph->requestId == UINT32_MAX ? 1 : graph->requestId + 1;
    return graph->requestId;
}

uint32_t AnimGraph::RequestStateB(AnimGraph* graph, uint64_t state, const TargetParams* params) {
    if (graph == nullptr) return 0;
    TargetParams defaults;
    // The defaults live on this stack frame; nothing below keeps the pointer, only values copied
    // out of it.
    if (params == nullptr) params = TargetParams::Init(&defaults);
    const uint32_t id = RequestState(graph, state, params->blendIn, params->blendOut, params->RequestMode());
    graph->requestHasTarget = params->HasTarget();
    // Without a target the old transform stays in requestTarget, so a reader must check
    // requestHasTarget first.
    if (graph->requestHasTarget != 0) graph->requestTarget = params->target;
    return id;
}

// Leaves out untouched when the graph is null or has no transform under that key.
bool AnimGraph::QueryTransform(const AnimGraph* graph, uint64_t key, Transform* out) {
    for (int32_t i = 0; graph != nullptr && i < graph->namedTransformCount && i < kMaxNamedTransforms; ++i) {
        if (graph->transformKeys[i] != key) continue;
        *out = graph->namedTransforms[i];
        return true;
    }
    return false;
}

bool AnimGraph::SetNamedTransform(AnimGraph* graph, uint64_t key, const Transform& transform) {
    // Existing keys are sought first, which keeps each key in the table once and lets a full table
    // still take new values for keys it holds.
    for (int32_t i = 0; i < graph->namedTransformCount && i < kMaxNamedTransforms; ++i) {
        if (graph->transformKeys[i] != key) continue;
        graph->namedTransforms[i] = transform;
        return true;
    }
    if (graph->namedTransformCount >= kMaxNamedTransforms) return false;
    graph->transformKeys[graph->namedTransformCount] = key;
    // The count goes up last, after key and transform are both in place at the same index.
    graph->namedTransforms[graph->namedTransformCount++] = transform;
    return true;
}

bool AnimState::IsSpecial(uint64_t name) {
    return AnimStateNames::IsSpecial(name);
}

// Points the graph's side source at a node and takes start position, blend and layer from the
// parameters, or 0 for each when there are none. Node 0 is refused and changes nothing.
bool AnimGraph::SetNodeRecord(AnimGraph* graph, uint64_t node, const TargetParams* params) {
    if (graph == nullptr || node == 0) return false;
    AnimSideSource& source = graph->sideSource;
    source.stateName = node;
    source.clipKey = 0;
    source.playPosition = params != nullptr ? params->startTime : 0.0f;
    source.nodeBlendIn = params != nullptr ? params->blendIn : 0.0f;
    source.nodeLayer = params != nullptr ? params->switches[TargetParams::kSwitchA - 1] : 0;
    // Counts starts, so starting the same node twice in a row can still be noticed.
    ++source.nodeStarts;
    return true;
}

const AnimGraph::ClipNode* AnimGraph::FindClipNode(const AnimGraph* graph, uint64_t clip) {
    if (graph == nullptr) return nullptr;
    for (int32_t i = 0; i < graph->clipNodeCount && i < kMaxClipNodes; ++i)
        if (graph->clipNodes[i].clip == clip) return &graph->clipNodes[i];
    return nullptr;
}

// Starts the clip from the beginning, on the node it already has or on a new one. Null means that
// the graph is null or that the clip is new and all nodes are taken.
AnimGraph::ClipNode* AnimGraph::StartClipNode(AnimGraph* graph, uint64_t clip) {
    if (graph == nullptr) return nullptr;
    // Dropping const is sound here, as the node found lies in the graph this function was given as
    // non-const.
    ClipNode* node = const_cast<ClipNode*>(FindClipNode(graph, clip));
    if (node == nullptr) {
        if (graph->clipNodeCount >= kMaxClipNodes) return nullptr;
        node = &graph->clipNodes[graph->clipNodeCount++];
        node->clip = clip;
        node->rate = 1.0f;
    }
    // A restart resets phase and value but not the rate, so a rate set earlier still holds; only a
    // new node gets 1.
    node->phase = 0.0f;
    node->value = 0.0f;
    return node;
}

void AnimGraph::AdvanceClipNodes(AnimGraph* graph, float step) {
    if (graph == nullptr) return;
    for (int32_t i = 0; i < graph->clipNodeCount && i < kMaxClipNodes; ++i) {
        ClipNode& node = graph->clipNodes[i];
        // The rate is phase per unit of step, with no clip length involved: at rate 2 a step of
        // 0.25 adds 0.5. The phase stops at 1 and does not loop; StartClipNode takes it back to 0.
        node.phase = std::min(1.0f, node.phase + step * node.rate);
        node.value = node.phase;
    }
}
