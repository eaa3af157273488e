#pragma once

// The requests a character's coordinator relays on to it, kept until the character takes
// them up. A relay request says only what it is (its type); its subject is empty and its
// index -1 until the one who takes it fills them. The queue is a fixed ring: an add to a full
// queue is refused, and the request is dropped.

#include <cstdint>

#include "engine/world/entity.h"

struct RelayRequest {
    uint64_t type = 0;
    EntityHandle subject;
    int32_t index = -1;
};

struct RequestQueue {
    static constexpr int32_t kCapacity = 8;

    RelayRequest requests[kCapacity];
    int32_t count = 0;

    // Copies the request in; false when the queue is full.
    static bool Add(RequestQueue* queue, const RelayRequest& request);
};
