#pragma once

// The aim helper a character makes at spawn: an event participant of its own kind, bound to
// its character with a settings record and the spawn parameters; the character deactivates it
// with itself and moves it along.

#include <cstddef>
#include <cstdint>

#include "engine/world/transform.h"
#include "events/family_b_entity.h"

class CharacterBase;
struct SpawnParameterSet;

class AimHelperEntity : public FamilyBEntity {
public:
    // Made only through Create, which allocates it from the current heap.
    static void* operator new(size_t size) = delete;
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* block, size_t size);
    static void operator delete(void*, void*) {}

    // A zero-filled, constructed helper from the current heap, or null.
    static AimHelperEntity* Create();
    // Binds the helper to its character, which it takes part for.
    static void Init(AimHelperEntity* helper, CharacterBase* character, const void* settings,
                     const SpawnParameterSet* params);
    virtual void Deactivate() { active = 0; }
    // After the character's memory moved: its pointer into [oldBegin, oldEnd) moves by delta.
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd);

    // The helper's own two words; they stay zero.
    uint64_t wordA = 0;
    uint32_t wordB = 0;
    CharacterBase* character = nullptr;
    const void* settings = nullptr;
    uint8_t active = 0;
    Transform transform{};  // where the helper aims from; its forward axis is the aim
};
