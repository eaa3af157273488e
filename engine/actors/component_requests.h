#pragma once

// The list of components an entity asks for when the engine sets its components up: each
// request names the component by key and carries the kind, type, two integers, up to two
// names and three option bytes that the engine builds it with.

#include <cstdint>

struct ComponentRequest {
    uint64_t key;
    int32_t kind;
    int32_t type;
    int32_t first;
    int32_t second;
    uint64_t names[2];
    int32_t nameCount;
    uint8_t options[3];
};

struct ComponentRequestList {
    static constexpr int32_t kCapacity = 32;

    ComponentRequest requests[kCapacity];
    int32_t count = 0;

    // Appends a request; false (nothing kept) when the list is full.
    static bool Add(ComponentRequestList* list, const ComponentRequest& request);
    // The request for `key`, or null.
    static const ComponentRequest* Find(const ComponentRequestList* list, uint64_t key);
};
