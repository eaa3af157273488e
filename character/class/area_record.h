#pragma once

// A character's allowed-area record: the area it may act in and the target slot it holds
// there. The late update asks it to keep that slot current; until the record's own rules are
// built its update does nothing.

#include <cstdint>

#include "engine/world/entity.h"

class Character;
struct SpawnParameterSet;

class AreaRecord {
public:
    // The target entry the record keeps in its character's target slots.
    static constexpr uint64_t kTargetEntryKey = 0xe55f2bce9095ebd;
    static constexpr uint64_t kKeepsTargetEntryKey = 0xae5ab31d6e9d89f7;  // default true
    static constexpr uint16_t kHoldsEntry = 0x01;

    virtual ~AreaRecord() = default;
    virtual void UpdateTargetSlot(Character* character) { (void)character; }

    // Takes the character's handle; when the description allows it (its default) and the
    // character has target slots, keeps a target entry and its index, else the index is -1.
    static void Bind(AreaRecord* record, Character* character, const SpawnParameterSet* description);

    EntityHandle owner;
    int32_t targetIndex = -1;
    int16_t entryFlags = -1;
};
