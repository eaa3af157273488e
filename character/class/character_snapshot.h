#pragma once

// The attached state object of a character: a copy of its state that readers elsewhere in
// the game use. Derived snapshot classes register with this class as their parent.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

class CharacterSnapshot : public AttachedState {
public:
    // Bit of `flags`: the snapshot is left out of the world's counts.
    static constexpr uint16_t kUncountedFlag = 0x400;

    CharacterSnapshot();

    static const TypeRecord* StaticType();
    static ClassDescriptor* Descriptor();
    // The object when its TypeRecord carries the snapshot class bit; null for null.
    static CharacterSnapshot* Cast(AttachedState* object);

    bool IsValid() const override { return valid != 0; }

    Transform transform;
    uint8_t team = 0;
    uint8_t valid = 1;
    uint16_t flags = 0;
    Vec4 sphereCentre{};  // the bounding sphere pick rays test
    float sphereRadius = 0.0f;
};
