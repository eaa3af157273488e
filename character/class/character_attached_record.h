#pragma once

#include <cstdint>

class WorldEntity;

// The record attached to what a character holds.
struct CharacterAttachedRecord {
    uint64_t value;
    // The engine's hook, run with the owner when a use the character made of an object ends
    // because the character's state changed; null for none.
    void (*useChangedHook)(const CharacterAttachedRecord* record, WorldEntity* owner) = nullptr;
};
