#pragma once

// The aim helper a character makes at spawn: bound to its character with a settings record
// and the spawn parameters; the character deactivates it with itself and moves it along.

#include <cstddef>
#include <cstdint>

#include "engine/world/transform.h"

class CharacterBase;
struct SpawnParameterSet;

class AimHelperEntity {
public:
    virtual ~AimHelperEntity() = default;

    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* block, size_t size);
    static void operator delete(void*, void*) {}

    // A zero-filled, constructed helper from the current heap, or null.
    static AimHelperEntity* Create();
    static void Init(AimHelperEntity* helper, CharacterBase* character, const void* settings,
                     const SpawnParameterSet* params);
    virtual void Deactivate() { active = 0; }
    // After the character's memory moved: its pointer into [oldBegin, oldEnd) moves by delta.
    virtual void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd);

    CharacterBase* character = nullptr;
    const void* settings = nullptr;
    uint8_t active = 0;
    Transform transform{};  // where the helper aims from; its forward axis is the aim
};
