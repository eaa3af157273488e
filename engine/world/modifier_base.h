#pragma once

// The base of the small components the engine attaches to an entity at its spawn: an
// operations table and a flag byte. The application chooses the class (service 0's
// CreateEntityModifier); the engine runs its spawn-time initialise, hands it the entity's
// messages before the entity itself and, when the entity leaves, its removal from the owner.

#include <cstddef>
#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/messages.h"

struct ImpactParameters;
struct SpawnParameterSet;

// What a modifier reports of itself or its owner: a flag, a value and a category.
struct ModifierStatus {
    uint8_t flag = 0;
    float value = 0.0f;
    uint32_t zero = 0;
    uint64_t category = 0;
};

class ModifierBase {
public:
    ModifierBase() = default;
    virtual ~ModifierBase() = default;
    ModifierBase(const ModifierBase&) = delete;
    ModifierBase& operator=(const ModifierBase&) = delete;

    // Modifiers live in the current heap, zero-filled; a failed allocation gives null.
    static void* operator new(size_t size) noexcept;
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void* block, size_t size);
    static void operator delete(void*, void*) {}

    virtual void SpawnInit(SpawnResult* out, WorldEntity* /*owner*/, const SpawnParameterSet* /*params*/) {
        *out = SpawnResult{};
    }
    // The owner leaves (null when it is already gone).
    virtual void RemoveFromOwner(WorldEntity* /*owner*/) {}
    // Every message the owner receives, before the owner: the id when the modifier does not
    // take it.
    virtual uint64_t HandleMessage(WorldEntity* /*sender*/, NamedMessage* message) { return message->id; }
    // An event that reached the owner, with the impact parameters it came with (or null).
    virtual uint64_t OnEvent(WorldEntity* /*sender*/, OwnedRecord* /*record*/,
                             const ImpactParameters* /*params*/) {
        return 0;
    }
    // How the modifier treats point `point` of an event record; -1 when it has no mode.
    virtual int32_t ItemMode(const OwnedRecord* /*record*/, int32_t /*point*/) const { return -1; }
    virtual uint64_t PassThrough(uint64_t value) { return value; }
    virtual uint64_t* GetCategory(uint64_t* out) const {
        *out = 0;
        return out;
    }
    virtual uint64_t GetDefaultStatus(const WorldEntity* /*owner*/, ModifierStatus* out) const {
        *out = ModifierStatus{};
        return 0;
    }
    virtual uint64_t GetOwnerStatus(const WorldEntity* /*owner*/, ModifierStatus* out) const {
        *out = ModifierStatus{};
        return 0;
    }

    uint8_t flag = 0;
};
