#pragma once

// A payload record tagged with its 64-bit type; readers cast by the tag.

#include <cstdint>

struct TypedPayload {
    uint64_t typeTag;
};

// The payload kind that carries one 64-bit value.
struct TypedPayload6a94 : TypedPayload {
    static constexpr uint64_t kTypeTag = 0x6a94f3ae8a68ed6full;

    // The payload when its tag is this kind's, else null (null stays null).
    static TypedPayload6a94* Cast(TypedPayload* payload) {
        return payload != nullptr && payload->typeTag == kTypeTag ? static_cast<TypedPayload6a94*>(payload)
                                                                  : nullptr;
    }
    static void Init(TypedPayload6a94* payload, uint64_t value) {
        payload->typeTag = kTypeTag;
        payload->value = value;
    }

    uint64_t value;
};
