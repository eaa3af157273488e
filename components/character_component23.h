#pragma once

// The component in slot 23 of a character's table: up to three spots the character may take
// in a fight (each a place, a key and the object that marks it). Choosing takes the first
// free spot the mask allows and holds it for the character until it is released.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/world/entity.h"
#include "engine/world/entity_targets.h"
#include "engine/world/location_ref.h"

class Character;

// One spot: free while no character holds it.
struct CombatSpot {
    LocationRef location;
    uint64_t key = 0;
    uint32_t objectId = ObjectId::kNone;
    EntityHandle holder;
};

class CharacterComponent23 : public TableComponent {
public:
    static constexpr int32_t kSpotCount = 3;
    static constexpr uint32_t kAllSpots = 0x7;

    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent23* Create(Character* character);
    static CharacterComponent23* Of(const Character* character);

    // The first free spot whose bit the mask sets becomes the current spot, held for the
    // owner, and the owner's fallback tracked entity is remembered; false when none is free.
    static bool ChooseSpot(CharacterComponent23* component, uint32_t mask);
    // False without a current spot; true while the owner still holds it.
    static bool IsSpotHeld(const CharacterComponent23* component);
    virtual void ReleaseSpot();

    // Shared spots: several characters' components may point at one record.
    CombatSpot* spots[kSpotCount] = {};
    int32_t current = -1;
    LocationRef currentLocation;
    uint64_t currentKey = 0;
    uint32_t currentObject = ObjectId::kNone;
    EntityHandle rememberedTracked;
};
