#pragma once

// A value folded over the states a graph plays: the layers last to first and each layer's
// states last to first. An evaluator accepts a state with a value; each accepted value folds
// into the running one through the evaluator's combine with the state's weight (1.0 for the
// first accepted state of its layer, else the smaller of its two blend floats).

struct AnimGraph;
struct AnimState;

class LayeredStateEvaluator {
public:
    virtual ~LayeredStateEvaluator() = default;
    virtual bool Accept(const AnimState* state, float* value) const = 0;
    virtual float Combine(float accumulated, float value, float weight) const = 0;
};

// x unchanged without a graph or layers.
float EvaluateLayeredStates(const LayeredStateEvaluator& evaluator, const AnimGraph* graph, float x);
