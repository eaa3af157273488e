/*
 * Folds a value through the layers of an animation graph and the states inside each layer, with an
 * evaluator supplying the value of a state and the way two values combine. The three Evaluate
 * functions share one walk and differ only in value type. BlendPosePair and SamplePose are
 * separate helpers that mix two optional-pose pairs and read one clip track as a layered value.
 */
#include "families/entity/layered_value.h"

#include <algorithm>

#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_request.h"

namespace {

// Runs from the highest index to the lowest at both levels: three layers are visited as 2, 1, 0.
// The result of one layer is the input of the next, and a null or empty graph returns x unchanged.
template <typename Value>
Value WalkLayers(LayerEvaluator<Value>* evaluator, const AnimGraph* stack, Value x) {
    if (stack == nullptr || stack->layerCount <= 0) return x;
    const int32_t n = std::min(stack->layerCount, AnimGraph::kMaxLayers);
    for (int32_t i = 0; i < n; ++i) {
        const AnimGraphLayer* layer = stack->layers[n - 1 - i];
        if (layer == nullptr) continue;
        // Each layer's states build on the value reached so far, which stays intact in x for the
        // layer's own combine below.
        Value acc = x;
        const int32_t m = std::clamp(layer->count, 0, AnimGraphLayer::kMaxStates);
        for (int32_t j = 0; j < m; ++j) {
            const AnimState* entry = layer->states[m - 1 - j];
            Value scratch{};
            // Notify runs only for accepted states. A skipped last state does not hand its full
            // weight on: the next one still uses its own blend weights.
            if (entry == nullptr || !evaluator->Accept(entry, &scratch)) continue;
            evaluator->Notify(entry, &scratch);
            // The last entry is the layer's own base: it counts whole.
            const float fadeA = j == 0 ? 1.0f : entry->blendWeights[0];
            const float fadeB = j == 0 ? 1.0f : entry->blendWeights[1];
            // The smaller fade goes first, then the second weight, then the first: blend weights
            // 0.5 and 0.8 arrive as 0.5, 0.8, 0.5.
            acc = evaluator->Combine(acc, scratch, std::min(fadeA, fadeB), fadeB, fadeA);
        }
        float weights[3] = {1.0f, 1.0f, 1.0f};
        // The highest layer has nothing beneath it and keeps full weights. If that layer is null,
        // the next one still reads its own blend values, since the test is on the index.
        if (i != 0) AnimGraphLayer::GetBlendValues(layer, weights);
        x = evaluator->Combine(x, acc, weights[0], weights[1], weights[2]);
    }
    return x;
}

// One side of a pose pair blended: whole from the side that has it, at rest when neither has.
void BlendPose(Vec4* position, Quat* rotation, bool hasA, const Vec4& positionA, const Quat& rotationA,
               bool hasB, const Vec4& positionB, const Quat& rotationB, float t) {
    // With neither side present nothing is written, so the caller must have put the outputs at
    // rest beforehand.
    if (hasA && hasB) {
        *position = positionA + (positionB - positionA) * t;
        *rotation = Quat::Slerp(rotationA, rotationB, t);
    } else if (hasA) {
        *position = positionA;
        *rotation = rotationA;
    } else if (hasB) {
        *position = positionB;
        *rotation = rotationB;
    }
}

}  // namespace

float EvaluateLayeredValue(LayerEvaluator<float>* evaluator, const AnimGraph* stack, float x) {
    return WalkLayers(evaluator, stack, x);
}

// The walk takes its own copy of start, so out may be the same object.
PosePair* EvaluateLayeredPosePair(LayerEvaluator<PosePair>* evaluator, PosePair* out, const AnimGraph* stack,
                                  const PosePair& start) {
    *out = WalkLayers(evaluator, stack, start);
    return out;
}

LayeredTransformValue* EvaluateLayeredTransform(LayerEvaluator<LayeredTransformValue>* evaluator,
                                                LayeredTransformValue* out, const AnimGraph* stack,
                                                const LayeredTransformValue& start) {
    *out = WalkLayers(evaluator, stack, start);
    return out;
}

// Clears out before reading the inputs, so out must be neither a nor b.
PosePair* BlendPosePair(PosePair* out, const PosePair& a, const PosePair& b, float t) {
    *out = PosePair{};
    out->hasFirst = (a.hasFirst != 0 || b.hasFirst != 0) ? 1 : 0;
    out->hasSecond = (a.hasSecond != 0 || b.hasSecond != 0) ? 1 : 0;
    // The weight is mixed even when only one side has a pose: weights 1 and 0 at t 0.25 give 0.75,
    // while that pose itself is taken whole.
    out->weight = (1.0f - t) * a.weight + t * b.weight;
    BlendPose(&out->position, &out->rotation, a.hasFirst != 0, a.position, a.rotation, b.hasFirst != 0,
              b.position, b.rotation, t);
    BlendPose(&out->secondPosition, &out->secondRotation, a.hasSecond != 0, a.secondPosition,
              a.secondRotation, b.hasSecond != 0, b.secondPosition, b.secondRotation, t);
    return out;
}

// The two option values are ignored. The sample starts as identity so that no field is read
// uninitialised.
LayeredTransformValue* SamplePose(const AnimClip* source, LayeredTransformValue* out, uint32_t rigId,
                                  uint64_t track, float time, float /*optionA*/, float /*optionB*/) {
    Transform sample;
    Transform::InitIdentity(&sample);
    AnimClip::SampleTrack(rigId, source, track, time, &sample);
    *out = LayeredTransformValue{sample.position, sample.rotation, 1, 0};
    return out;
}
