#pragma once

// The record the engine has put a character in (a scene, a scripted use, an engaged use) and
// the definition it was made from. Callers read the definition's id, flag bits and item, the
// animation resource it plays and how many times the engine ended it; the engine owns both.

#include <cstdint>

struct SelectedRecordDefinition {
    // Bit 4: the record keeps its character's presence level up to its own.
    static constexpr uint32_t kPresenceFlag = 1u << 4;

    uint64_t id = 0;
    uint32_t flags = 0;
    // The item the record is about, by the code and key the engine's item test compares.
    int32_t itemCode = 0;
    uint64_t itemKey = 0;
    // The definition's sub-record, whose first byte names its kind; null without one.
    const uint8_t* subRecord = nullptr;
};

struct SelectedRecord {
    const SelectedRecordDefinition* definition = nullptr;
    uint64_t animationResource = 0;
    uint32_t ends = 0;

    static uint64_t ResolveResource(const SelectedRecord* record) { return record->animationResource; }
    static void End(SelectedRecord* record) { ++record->ends; }

    // The engine's item test: the record's definition is about the item of this code and key;
    // false without a record or a definition.
    static bool PassesItemTest(const SelectedRecord* record, int32_t code, uint64_t key) {
        return record != nullptr && record->definition != nullptr && record->definition->itemCode == code &&
               record->definition->itemKey == key;
    }
    // Whether the record's definition carries all the bits of the mask; false without one.
    static bool HasDefinitionFlags(const SelectedRecord* record, uint32_t mask) {
        return record != nullptr && record->definition != nullptr &&
               (record->definition->flags & mask) == mask;
    }
};
