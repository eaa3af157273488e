#pragma once

// The attached state object of a character: a copy of its state that readers elsewhere in
// the game use. Derived snapshot classes register with this class as their parent.

#include <cstdint>

#include "character/core/character_base_snapshot.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class CharacterSnapshot : public CharacterBaseSnapshot {
public:
    static constexpr uint64_t kTypeHash = 0xbd5df49890cb88c4;
    static constexpr uint32_t kRegistrationWord = 0x1a70;

    // Bit of `flags`: the snapshot is left out of the world's counts.
    static constexpr uint16_t kUncountedFlag = 0x400;

    CharacterSnapshot();

    static const TypeRecord* StaticType();
    static ClassDescriptor* Descriptor();
    // The object when its TypeRecord carries the snapshot class bit; null for null.
    static CharacterSnapshot* Cast(AttachedState* object);
    // The registry's factory: builds in the given block, else from the current heap.
    static void* Create(void* argument, void* place);

    bool IsValid() const override { return valid != 0; }

    Transform transform;
    uint8_t team = 0;
    uint8_t valid = 1;
    uint16_t flags = 0;
    Vec4 sphereCentre{};  // the bounding sphere pick rays test
    float sphereRadius = 0.0f;
};
