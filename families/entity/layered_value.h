#pragma once

// A value that an entity's animation layers modify in turn: from a start value, every accepted
// entry of every layer of the graph's layer stack changes it, weighted by the entry's two fades
// and the layer's three weights. The evaluator decides which entries count and how a
// contribution is combined; the walk is the same for a float, a transform and a pose pair.

#include <cstdint>

#include "engine/world/transform.h"

struct AnimClip;
struct AnimGraph;
struct AnimState;

// A transform the layers change, with a word that says it holds a sample and a spare word.
struct LayeredTransformValue {
    Vec4 position;
    Quat rotation;
    uint64_t valid;
    uint64_t word;
};

// Two poses (each a position and a rotation, each present or not) and their weight.
struct PosePair {
    Vec4 position;
    Quat rotation;
    Vec4 secondPosition;
    Quat secondRotation;
    float weight;
    uint8_t hasFirst;
    uint8_t hasSecond;
};

template <typename Value>
class LayerEvaluator {
public:
    virtual ~LayerEvaluator() = default;
    // Whether the entry counts; when it does, *scratch holds its contribution.
    virtual bool Accept(const AnimState* entry, Value* scratch) = 0;
    virtual Value Combine(const Value& running, const Value& contribution, float weight, float weightB,
                          float weightC) = 0;
    // Told of every accepted entry before its contribution is combined.
    virtual void Notify(const AnimState* entry, Value* scratch) {
        (void)entry;
        (void)scratch;
    }
};

// The layers are walked last to first and each layer's entries last to first. The first entry
// of a layer and the first layer combine with weights 1, 1, 1; a later entry with
// (min(fadeA, fadeB), fadeB, fadeA), a later layer with its three weights. No stack, or no
// layer, gives the start value back.
float EvaluateLayeredValue(LayerEvaluator<float>* evaluator, const AnimGraph* stack, float x);
PosePair* EvaluateLayeredPosePair(LayerEvaluator<PosePair>* evaluator, PosePair* out, const AnimGraph* stack,
                                  const PosePair& start);
LayeredTransformValue* EvaluateLayeredTransform(LayerEvaluator<LayeredTransformValue>* evaluator,
                                                LayeredTransformValue* out, const AnimGraph* stack,
                                                const LayeredTransformValue& start);

// out := the share t of the way from a to b: a pose that only one side has is taken whole
// from it, one that neither has stays at rest; the weight is blended and the flags are or-ed.
PosePair* BlendPosePair(PosePair* out, const PosePair& a, const PosePair& b, float t);

// out := the clip's track at normalised `time` relative to the clip's start (the engine's pose
// sample on rig `rigId`), marked valid; at rest when the engine has no such sample. The two
// options are the sample's own and are not read here.
LayeredTransformValue* SamplePose(const AnimClip* source, LayeredTransformValue* out, uint32_t rigId,
                                  uint64_t track, float time, float optionA, float optionB);
