#pragma once

// The snapshot written for characters of variant C: the character's snapshot with the zone it
// keeps to (a centre, minimum and maximum radius, and a radius about its target).

#include <cstdint>

#include "character/class/character_snapshot.h"

class CharacterVariantCSnapshot : public CharacterSnapshot {
public:
    static constexpr uint64_t kTypeHash = HashTypeName("CharacterVariantCSnapshot");

    CharacterVariantCSnapshot();

    static ClassDescriptor* Descriptor();
    // The snapshot when it is of this class, else null (null for null).
    static const CharacterVariantCSnapshot* CastAny(const AttachedState* snapshot);
    static void* Create(void* argument, void* place);

    uint8_t zoneSet = 0;
    float zoneMinRadius = -1.0f;     // negative: 0
    float zoneMaxRadius = -1.0f;     // negative: no limit
    float zoneTargetRadius = -1.0f;  // negative: no limit
    Vec4 zoneCentre{};
};
