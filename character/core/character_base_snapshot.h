#pragma once

// The base of the state records an entity keeps as its attached state object: the contact
// flags and radius the character base writes. The character's own snapshot derives from it.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/world_entity_snapshot.h"

class CharacterBaseSnapshot : public WorldEntitySnapshot {
public:
    static constexpr uint64_t kTypeHash = 0x28488f1048a5b892;
    static constexpr uint64_t kParentHash = WorldEntitySnapshot::kTypeHash;
    static constexpr uint32_t kRegistrationWord = 0x1700;
    // Bits of contactFlags.
    static constexpr uint8_t kEngaged = 0x01;
    static constexpr uint8_t kStateFlagE = 0x02;
    static constexpr uint8_t kTouchesPlayer = 0x04;

    CharacterBaseSnapshot();

    static ClassDescriptor* Descriptor();
    static const TypeRecord* StaticType();
    // The object when its TypeRecord carries the class bit; null for null.
    static CharacterBaseSnapshot* Cast(AttachedState* object);
    static CharacterBaseSnapshot* CastAny(AttachedState* object) { return Cast(object); }
    // The attached state of the handle's live entity when it is valid and of this class.
    static CharacterBaseSnapshot* FromHandle(const EntityHandle& handle);

    uint8_t contactFlags = 0;
    float contactRadius = 0.0f;
    // Where the character stood when the walk wrote the snapshot, the ends of its body
    // segment in the snapshot's frame and the two radii around that segment.
    Transform transform{};
    Vec4 segmentStart{};
    Vec4 segmentEnd{};
    float radii[2] = {};
};
