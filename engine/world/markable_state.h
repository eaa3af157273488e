#pragma once

// The attached-state class that can be marked: an entity whose attached state is of this class
// (and valid) may stand in the marked-entity set for its team's sake.

#include <cstdint>

#include "engine/world/entity.h"

class MarkableState : public AttachedState {
public:
    MarkableState();
    static ClassDescriptor* Descriptor();

    uint8_t team = 0;
};

// The type record whose class bit marks a markable attached state.
const TypeRecord* GetMarkableStateType();
