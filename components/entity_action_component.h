#pragma once

// The component that carries out a character's entity actions (using, opening, handing an
// entity), and the request record an order hands it.

#include <cstdint>

#include "engine/world/entity.h"

struct ActionRequestRecord {
    EntityHandle handle;
    int32_t integers[2];
    int32_t kind;
    uint64_t key;
    float value;

    // The handle, integers, kind and key zeroed; the value -1.
    static void Init(ActionRequestRecord* record);
};

class EntityActionComponent {
public:
    virtual ~EntityActionComponent() = default;
    // Takes the request; the answer is the order's result.
    virtual bool TakeRequest(const ActionRequestRecord* record) = 0;
};
