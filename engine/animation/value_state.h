#pragma once

// Value states: a 16-byte value with its 64-bit key, and the keys that say whose it is, as a
// component and a node of its owner's animation graph each keep one. A node is handed a new
// value through a prepared hand-over record and takes its weight by a weight call; the node
// keeps what it was last handed.

#include <cstdint>

#include "engine/world/transform.h"

struct ValueState {
    // Marks keys A, B and D not yet given.
    static constexpr uint64_t kUnsetKey = 0x34b56e9283017b99;

    struct Value {
        Vec4 payload;
        uint64_t key;
    };

    uint64_t keyA;
    uint64_t keyB;
    uint64_t word;
    uint64_t keyD;
    Value value;
    uint64_t refreshes;  // how often the owner's animation computed the record

    // The engine's initialisation: every field zero.
    static ValueState* Init(ValueState* state);
    // The engine's value-key operation: the unset key counts as no key (0).
    static Value Normalise(const Value& value);
};

struct ValueHandOver {
    uint8_t flag;

    // Readies the record for one hand-over; its flag is 1 then.
    static ValueHandOver* Prepare(ValueHandOver* record);
};

// A node of an animation graph that takes values.
struct AnimGraphNode {
    uint64_t name;
    ValueState state;
    uint32_t handOvers;  // values handed to it
    float weightA;
    float weightB;
    int32_t weightMode;
    uint32_t weightCalls;

    // The node takes the value as its current one; a record that was not prepared is a failed check.
    static void HandValue(AnimGraphNode* node, const ValueHandOver* record, const ValueState::Value& value);
    static void SetWeight(AnimGraphNode* node, float a, float b, int32_t mode);
};
