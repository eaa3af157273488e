/*
 * Implements value states and their hand-over to graph nodes, where a flag set by Prepare is what
 * HandValue demands before it stores a value.
 */
#include "engine/animation/value_state.h"

#include <cstring>

#include "engine/core/assert.h"

ValueState* ValueState::Init(ValueState* state) {
    std::memset(static_cast<void*>(state), 0, sizeof(*state));
    return state;
}

ValueState::Value ValueState::Normalise(const Value& value) {
    Value out = value;
    // Only the key changes; the payload is passed on as it came.
    if (out.key == kUnsetKey) out.key = 0;
    return out;
}

ValueHandOver* ValueHandOver::Prepare(ValueHandOver* record) {
    record->flag = 1;
    return record;
}

void AnimGraphNode::HandValue(AnimGraphNode* node, const ValueHandOver* record,
                              const ValueState::Value& value) {
    // If the failed check returns, the node keeps its old value and count.
    if (!Check(record->flag == 1, "a prepared hand-over record",
               "a node was handed a value without a prepared record"))
        return;
    node->state.value = value;
    ++node->handOvers;
}

void AnimGraphNode::SetWeight(AnimGraphNode* node, float a, float b, int32_t mode) {
    node->weightA = a;
    node->weightB = b;
    node->weightMode = mode;
    ++node->weightCalls;
}
