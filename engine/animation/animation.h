#pragma once

// An entity's animation component as the game reaches it: bindings of other components
// kept by key, and the animation-graph parameters found by name hash and set with a blend.

#include <cstdint>

#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/anim_set_layer.h"
#include "engine/animation/anim_source.h"
#include "engine/animation/ik_rig.h"
#include "engine/animation/pose.h"
#include "engine/animation/resource_ref.h"
#include "engine/animation/root_motion.h"
#include "engine/animation/value_state.h"

struct AnimationRecord;
struct BindingComponent;
class WorldEntity;

// A state of an animation graph as the goal point reads it: where it is in its clip (the
// graph's own answers), its play rate and the clip it plays.
class AnimationState {
public:
    virtual ~AnimationState() = default;
    // The normalised time in the clip, 0 to 1.
    virtual float GetTime() const { return time; }
    virtual bool IsLooping() const { return loop != 0; }
    static const ClipHandle* GetClipHandle(const AnimationState* state) { return &state->clip; }

    uint64_t id = 0;
    float time = 0.0f;
    float rate = 1.0f;
    uint8_t loop = 0;
    uint8_t blendingOut = 0;  // the state is on its way out of the graph
    ClipHandle clip;
};

struct AnimationBinding {
    BindingComponent* component;

    static AnimationBinding* Construct(void* memory);
    static void Bind(AnimationBinding* binding, BindingComponent* component);
};

// A clip transition running on a parameter: the clip it blends in, by key and asset.
struct AnimParamTransition {
    uint64_t name;
    const void* asset;
    float position;
    uint8_t running;

    static void Finish(AnimParamTransition* transition, int32_t /*mode*/) { transition->running = 0; }
    static void SetPosition(AnimParamTransition* transition, float value, int32_t /*mode*/) {
        transition->position = value;
    }
};

// One animation-graph parameter: the value it blends to over the blend time, and the value it
// is at now (the animation step moves it there).
struct AnimParameter {
    uint64_t name;
    float value;
    float blendTime;
    int32_t mode;        // the last call's mode argument
    uint32_t setCount;   // SetFloat calls made
    const void* object;  // an object parameter's object
    float current;
    AnimParamTransition transition;
    int32_t kind = 0;         // the kind it was made as (1 a value, 2 a blend), 0 when not said
    int32_t capacity = 0;     // the clips it may hold, 0 when not said
    uint64_t boundValue = 0;  // what the binder said the parameter shows (an effect's value)
    uint64_t state = 0;       // the named state a state parameter is in, 0 for none

    static void SetFloat(AnimParameter* parameter, float value, float blendTime, int32_t mode);
    static void SetBoundValue(AnimParameter* parameter, uint64_t value) { parameter->boundValue = value; }
    // A state parameter's named state; nothing for a null parameter.
    static void SetState(AnimParameter* parameter, uint64_t state) {
        if (parameter != nullptr) parameter->state = state;
    }
    static void SetObject(AnimParameter* parameter, const void* object) { parameter->object = object; }
    // The running transition, or null.
    static AnimParamTransition* IsTransitioning(AnimParameter* parameter) {
        return parameter != nullptr && parameter->transition.running != 0 ? &parameter->transition : nullptr;
    }
    // Starts blending the clip in; false without an asset.
    static bool StartTransition(AnimParameter* parameter, uint64_t name, const void* asset);
    // Moves the current value toward the target by one step of the blend.
    static void Step(AnimParameter* parameter, float step);
};

// One of the three channels of an entity's pose: the key it plays and its weight.
struct PoseChannel {
    uint64_t key;
    float weight;
};

// An entity's pose values: the pose scalar, three 64-bit values and the four scale words.
struct PoseRecord {
    float scalar;
    uint64_t values[3];
    float scales[4];
    float scalarB;  // a second scale scripts may set
    float speed;    // the owner's speed, written by its post-world step
};

// What a link or use records of the owner's motion: its speed factor and the motion kinds of
// the entry and the exit it plays.
struct AnimPoseRecord {
    float speed;
    uint64_t entryMotionKind;
    uint64_t exitMotionKind;
    float alternateWeight;  // how far the owner's alternate pose is blended in, 0 to 1
};

// The per-character locomotion record the movement writes each frame for the animation side.
struct LocomotionOutput {
    float speed;
    float turnAngle;
    float heading;
    uint8_t blocked;
    uint32_t writes;  // records written so far
    // The ridden carrier's current node as a rider's ride action last followed it: its
    // normalised time and value.
    float rideTime;
    int32_t rideValue;
};

// The playback record of a component: four rate factors the game and the engine multiply,
// and the rate the clips then play at.
struct AnimPlayback {
    float rateFactors[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float rate = 1.0f;
    float weight = 0.0f;    // the pose weight a character sets whole
    uint64_t clipId = 0;    // the clip the owner's locomotion plays
    uint64_t keys[3] = {};  // the playback keys of the clip a reaction plays
};

// What a reaction writes for the graph: its rate, the state and target keys it plays with,
// the owner's alternative key and the partial entry it chose.
struct ReactionPoseRecord {
    float rate = 1.0f;
    uint64_t stateKey = 0;
    uint64_t targetKey = 0;
    uint64_t alternativeKey = 0;
    uint64_t partialKey = 0;
};

// The keys the graph asset renames: a key found in `from` stands for the one beside it in `to`.
struct AnimKeyMap {
    int32_t count = 0;
    const uint64_t* from = nullptr;
    const uint64_t* to = nullptr;
};

struct AnimationComponent {
    static constexpr uint32_t kMaxPoseRecords = 2;
    static constexpr uint32_t kMaxBindings = 8;
    static constexpr uint32_t kMaxParameters = 16;
    static constexpr uint32_t kMaxWeights = 8;
    static constexpr uint32_t kMaxSubGraphs = 4;

    struct Entry {
        uint64_t key;
        AnimationBinding* binding;
    };
    Entry bindings[kMaxBindings];
    uint32_t count;
    AnimParameter parameters[kMaxParameters];
    uint32_t parameterCount;
    AnimGraph graph;
    AnimWeight weights[kMaxWeights];
    uint32_t weightCount;
    AnimSubGraph subGraphs[kMaxSubGraphs];
    uint32_t subGraphCount;
    PoseRecord poses[kMaxPoseRecords];  // the per-index pose records; index 0 is the entity's own
    static constexpr int32_t kPoseChannelCount = 3;
    PoseChannel poseChannels[kPoseChannelCount];
    LocomotionOutput motion;
    uint64_t graphBState;                 // the second graph's current state id
    uint8_t graphBPresent;                // the component has a second graph
    uint8_t graphBBusy;                   // the second graph is between states
    const AnimationState* graphBCurrent;  // the second graph's current state, not owned
    uint64_t variantSet;                  // the animation set the variant channel selected
    AnimPlayback playback;
    uint64_t graphResource;  // the id of the graph resource the component plays now
    uint32_t rigId;          // the skeleton the owner's clips play on (its 32-bit animation id)
    static constexpr uint32_t kMaxNodes = 4;
    static constexpr uint32_t kMaxComponentValues = 4;
    // The value the animation gives a component of the owner when it computes the
    // component's value state.
    struct ComponentValue {
        const void* component;
        ValueState::Value value;
    };
    AnimGraphNode nodes[kMaxNodes];
    uint32_t nodeCount;
    ComponentValue componentValues[kMaxComponentValues];
    uint32_t componentValueCount;
    // The concrete clip the next request of a generic name plays (0: the name's own clip).
    uint64_t overrideClip;
    uint8_t overrideClipFlag;
    // The second graph (present with graphBPresent), the link pose record, the set layer and
    // the skeleton's IK rig (null while the owner has none).
    AnimGraph graphB;
    AnimPoseRecord linkPose;
    AnimSetLayer* setLayer;
    IkRig* ikRig;
    // The resource the owner carries into its next request, and its flag.
    uint64_t carriedResource;
    uint8_t carriedFlag;
    // The sources of the clip parameters, one per parameter slot.
    AnimSource sources[kMaxParameters];
    // The animation set the owner last prepared, with its flag, and how many it prepared.
    uint64_t preparedSet;
    int32_t preparedFlag;
    uint32_t prepareCount;
    // The renames of the graph asset the component plays, null for none.
    const AnimKeyMap* graphKeyMap;
    // The key as the graph asset names it: its rename, else the key itself.
    static uint64_t MapKey(const AnimationComponent* component, uint64_t key) {
        const AnimKeyMap* map = component != nullptr ? component->graphKeyMap : nullptr;
        for (int32_t i = 0; map != nullptr && i < map->count; ++i)
            if (map->from[i] == key) return map->to[i];
        return key;
    }
    ReactionPoseRecord reactionPose;
    // The record that dresses the owner in its look; not owned, null while it has none.
    AnimationRecord* record;
    static AnimationRecord* GetAnimationRecord(const AnimationComponent* component) {
        return component != nullptr ? component->record : nullptr;
    }

    static AnimGraph* GetGraphB(AnimationComponent* component) {
        return component != nullptr && component->graphBPresent != 0 ? &component->graphB : nullptr;
    }
    static AnimPoseRecord* GetPoseRecord(AnimationComponent* component) {
        return component != nullptr ? &component->linkPose : nullptr;
    }
    static AnimSetLayer* GetSetLayer(AnimationComponent* component) {
        return component != nullptr ? component->setLayer : nullptr;
    }
    // The clip filed under the resource key, or null.
    static const AnimClip* GetResource(const AnimationComponent* component, uint64_t key);

    // out := the reference with its handle brought up to the requested key and the clip it
    // names while that clip is filed (else none). Returns out.
    static ResourceRef* RefreshResourceRef(const AnimationComponent* component, ResourceRef* out,
                                           const ResourceRef& ref);

    // The playback record, or null for a null component.
    static AnimPlayback* GetPlayback(AnimationComponent* component) {
        return component != nullptr ? &component->playback : nullptr;
    }

    // The per-character locomotion record, or null for a null component.
    static LocomotionOutput* GetMotionRecord(AnimationComponent* component) {
        return component != nullptr ? &component->motion : nullptr;
    }
    // The variant channel: an animation set by id, or by name when there is no set.
    static void SetVariant(AnimationComponent* component, uint64_t setId) {
        if (component != nullptr) component->variantSet = setId;
    }
    // The rig id, 0 for a null component.
    static uint32_t GetRigId(const AnimationComponent* component) {
        return component != nullptr ? component->rigId : 0;
    }
    static uint64_t GetGraphBStateId(const AnimationComponent* component) {
        return component != nullptr ? component->graphBState : 0;
    }
    // The second graph's current state; null without a second graph or a state.
    static const AnimationState* GetGraphBCurrentState(const AnimationComponent* component) {
        return component != nullptr && component->graphBPresent != 0 ? component->graphBCurrent : nullptr;
    }

    // The pose record of that index, or null (also for a null component).
    static PoseRecord* GetPoseRecord(AnimationComponent* component, uint32_t index) {
        return component != nullptr && index < kMaxPoseRecords ? &component->poses[index] : nullptr;
    }

    // False (nothing kept) for a null or full component or a key already bound; the caller
    // still owns the binding then.
    static bool AddBinding(AnimationComponent* component, uint64_t key, AnimationBinding* binding);
    static AnimationBinding* FindBinding(const AnimationComponent* component, uint64_t key);
    // Takes the binding under key out of the component and returns it (null when none); the
    // caller frees it as it was allocated.
    static AnimationBinding* RemoveBinding(AnimationComponent* component, uint64_t key);

    // The parameters' value area, or null for a null component.
    static AnimParameter* GetParameterBlock(AnimationComponent* component) {
        return component != nullptr ? component->parameters : nullptr;
    }
    // The graph's parameter of that name, or null (also for a null component).
    static AnimParameter* FindParameter(AnimationComponent* component, uint64_t name);
    // Gives the graph a parameter (value 0); the existing one when the name is known, null
    // when the component is full.
    static AnimParameter* AddParameter(AnimationComponent* component, uint64_t name);
    // As AddParameter, for a clip parameter: its object is the source of its slot, so a clip
    // started on it plays there.
    static AnimParameter* AddClipParameter(AnimationComponent* component, uint64_t name);
    // The clip parameter of that name, made of the kind (and capacity, when not 0) when the
    // graph lacks it; null when the component is null or full.
    static AnimParameter* EnsureParameter(AnimationComponent* component, uint64_t name, int32_t kind,
                                          int32_t capacity);

    // The graph, or null for a null component.
    static AnimGraph* GetGraph(AnimationComponent* component) {
        return component != nullptr ? &component->graph : nullptr;
    }
    // The weight or sub-graph of that name, or null (also for a null component).
    static AnimWeight* FindWeight(AnimationComponent* component, uint64_t name);
    static AnimSubGraph* FindSubGraph(AnimationComponent* component, uint64_t name);
    // Gives the graph a weight (inactive, 0) or a sub-graph (mode 0); the existing one when the
    // name is known, null when the component is full.
    static AnimWeight* AddWeight(AnimationComponent* component, uint64_t name);
    static AnimSubGraph* AddSubGraph(AnimationComponent* component, uint64_t name);
    // The graph's node of that name, or null (also for a null component); AddNode gives the
    // graph one (all zero but its name), the existing one when the name is known, null when full.
    static AnimGraphNode* FindNode(AnimationComponent* component, uint64_t name);
    static AnimGraphNode* AddNode(AnimationComponent* component, uint64_t name);
    // The value the animation gives `forComponent` from now on (the last one set wins); false
    // when the component is full.
    static bool SetComponentValue(AnimationComponent* component, const void* forComponent,
                                  const ValueState::Value& value);
    // The record `forComponent` holds next: its current one, refreshed once more, with the
    // value the animation gives that component when it gives one.
    static ValueState ComputeValueState(const AnimationComponent* component, const void* forComponent,
                                        const ValueState& current);
    // out := a handle of the component's clip under the key; null when the component has no
    // clip of that key (or for a null component).
    static ClipHandle* FindClip(const AnimationComponent* component, ClipHandle* out, uint64_t key);
    // *out := the float the filed clip's track reports; false (out kept) without a component,
    // the clip or the track. Each call is counted.
    static bool QueryClipTrack(AnimationComponent* component, uint64_t clip, uint64_t track, float* out);
    uint32_t trackQueries;
    // The 64-bit override values the owner's keyed sets applied, by key.
    static constexpr uint32_t kMaxOverrideValues = 8;
    struct OverrideValue {
        uint64_t key;
        uint64_t value;
    };
    OverrideValue overrideValues[kMaxOverrideValues];
    uint32_t overrideValueCount;
    // False (nothing kept) for a null component or a new key past kMaxOverrideValues.
    static bool SetOverrideValue(AnimationComponent* component, uint64_t key, uint64_t value);
    static bool GetOverrideValue(const AnimationComponent* component, uint64_t key, uint64_t* out);
    static void ClearOverrideValue(AnimationComponent* component, uint64_t key);
    // What the pose pass works on: the node that moves the entity by its root motion, with
    // the heading it steers to, and the output pose the locomotion hands the game.
    AnimNode motionNode;
    AnimNodeData motionData;
    Pose pose;
};

namespace Entity {
// The resource (and its flag) the entity's next animation request carries; nothing without an
// animation component.
void SetCarriedResource(const WorldEntity* entity, uint64_t resource, bool flag);
// Makes the animation set ready for the entity's next action; nothing without an animation
// component.
void PrepareAnimation(const WorldEntity* entity, uint64_t set, int32_t flag);
}  // namespace Entity
