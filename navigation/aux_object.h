#pragma once

// A character's auxiliary object: built in a block its character gives, bound to the character
// with a settings record and the spawn parameters it was made with.

#include <cstddef>

class WorldEntity;
struct SpawnParameterSet;

class AuxObject {
public:
    virtual ~AuxObject() = default;

    // Objects live in the current heap; deleting one gives its block back there.
    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* block, size_t size);
    static void operator delete(void*, void*) {}

    // Builds the object in `block` (at least sizeof(AuxObject) bytes); null for a null block.
    static AuxObject* Construct(void* block, WorldEntity* character, const void* settings,
                                const SpawnParameterSet* params);

    WorldEntity* character = nullptr;
    const void* settings = nullptr;
    const SpawnParameterSet* params = nullptr;
};
