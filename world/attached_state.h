#pragma once

// Type-tested casts of an entity's attached state object, and small value operations used
// with handles. The casts never change the entity or its state and accept any handle.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/entity.h"

class CharacterSnapshot;

// From an entity (may be null) or a handle (may be stale) to the attached state of the
// requested class or a class derived from it; null when there is none, it reports itself
// invalid, or its class differs.
CharacterSnapshot* GetAttachedSnapshot(const WorldEntity* entity);
CharacterSnapshot* GetAttachedSnapshot(const EntityHandle& handle);
AttachedStateB* GetAttachedStateB(const WorldEntity* entity);
AttachedStateB* GetAttachedStateB(const EntityHandle& handle);

// True when the handle resolves and the entity's own TypeRecord has the class's bit.
bool IsKindOf(const EntityHandle& handle, const TypeRecord* type);
// The same for the class registered under the type hash; false for a hash nothing registered.
bool IsKindOf(const EntityHandle& handle, uint64_t typeHash);
// out := the resolved entity's second id, or 0 when the handle does not resolve.
uint64_t* GetSecondId(const EntityHandle& handle, uint64_t* out);

EntityHandle* CopyHandle(const EntityHandle* source, EntityHandle* destination);
uint64_t* ClearWord(uint64_t* out);
int32_t* IndexNone(int32_t* out);

template <typename T>
constexpr T PassThrough(T value) {
    return value;
}

struct ScaleRecord {
    uint64_t word;
    uint32_t value;
    float scale;

    // Zero, zero, then a scale of 1.
    static ScaleRecord* Init(ScaleRecord* record);
};

// A shared hold on a reader-writer lock to be given back later; a null lock holds nothing.
struct ScopedLockGuard {
    RwLock* lock;
    const char* file;
    const char* function;
    int32_t line;

    // Gives the shared hold back once; a second release does nothing.
    static void Release(ScopedLockGuard* guard);
};
