/*
 * Folds the values of accepted states into x, walking layers and their states backwards. The
 * evaluator decides what counts and how it combines, so the result depends on this order.
 */
#include "engine/animation/layered_state_value.h"

#include <algorithm>

#include "engine/animation/anim_request.h"

float EvaluateLayeredStates(const LayeredStateEvaluator& evaluator, const AnimGraph* graph, float x) {
    if (graph == nullptr) return x;
    const int32_t layers = std::min(graph->layerCount, AnimGraph::kMaxLayers);
    for (int32_t l = layers - 1; l >= 0; --l) {
        const AnimGraphLayer* layer = graph->layers[l];
        if (layer == nullptr) continue;
        bool first = true;
        for (int32_t i = std::min(layer->count, AnimGraphLayer::kMaxStates) - 1; i >= 0; --i) {
            const AnimState* state = layer->states[i];
            float value = 0.0f;
            if (state == nullptr || !evaluator.Accept(state, &value)) continue;
            // Rejected and null states do not use up the full weight. If the last state is
            // rejected, the one before it gets 1.0, and a further accepted state with blend
            // weights 0.3 and 0.8 gets 0.3.
            const float weight = first ? 1.0f : std::min(state->blendWeights[0], state->blendWeights[1]);
            x = evaluator.Combine(x, value, weight);
            first = false;
        }
    }
    return x;
}
