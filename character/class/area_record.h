#pragma once

// A character's allowed-area record: an area of its own, and the entry it keeps in its
// character's target slots so that the area assignment can ask for a target. The area the
// coordinator assigns is not kept here: it is asked each time.

#include <cstdint>

#include "engine/world/entity.h"
#include "navigation/area_pool.h"

class Character;
struct SpawnParameterSet;

class AreaRecord {
public:
    // The target entry the record keeps in its character's target slots.
    static constexpr uint64_t kTargetEntryKey = 0xe55f2bce9095ebd;
    static constexpr uint64_t kKeepsTargetEntryKey = 0xae5ab31d6e9d89f7;  // default true
    // Farther than this from the player, a character's primary subject leaves it wanting a target.
    static constexpr float kWantsTargetDistance = 30.0f;
    // The fourth component of a position the record asks the query cache about.
    static constexpr float kQueryPositionW = 1.0f;
    // How far ahead of a carrier subject, along its heading, its position is asked for.
    static constexpr Vec4 kCarrierOffset{2.0f, 0.0f, 2.0f, 0.0f};

    virtual ~AreaRecord() = default;
    // After the record's memory moved: nothing in it points into itself.
    virtual void Relocated() {}
    // The late update's step: the entry's want-target bit follows the owner's situation.
    virtual void UpdateTargetSlot(Character* character);

    // Takes the character's handle; when the description allows it (its default) and the
    // character has target slots, keeps a target entry that wants a target, else the slot is -1.
    static void Init(AreaRecord* record, Character* character, const SpawnParameterSet* description);
    static bool HasOwnArea(const AreaRecord* record) { return IsAreaHandleValid(record->ownArea); }
    // Takes the area attached to the object as the record's own; false (and the own area kept)
    // when no area is attached to it.
    static bool SetOwnAreaFromObject(AreaRecord* record, const void* object);
    // Gives the target entry back to the owner's slots; nothing without an entry, owner or slots.
    static void ReleaseTargetSlot(AreaRecord* record);
    // The positions the world's query cache holds for where the character's primary subject is
    // known to be: up to `count` into `buffer`, 0 for no character or primary record.
    static int32_t QueryTargetPosition(const EntityHandle& handle, Vec4* buffer, int32_t count);

    EntityHandle owner;
    AreaHandle ownArea{0xffffffffu, 0xffff};
    int32_t targetSlot = -1;
};
