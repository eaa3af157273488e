#pragma once

// What service 0's answers ask of the folders above entities/: the pair table and the
// registered-object table of entity family B (events/), a walk over the world's pool under its
// lock (world/, through the entity types' walk hook), entity family A's records and kind flag
// (families/), the global state byte (gameplay/) and whether the platform's mode object exists
// (platform/). Each folder registers its part before main; with none registered the answer is
// the not-found one.

#include <cstdint>

#include "entities/base/world_walk_hook.h"

class WorldEntity;

struct PairTableLinks {
    // Whether a pair holds the key as its first key (when asked) or its second (when asked).
    bool (*hasKey)(uint64_t key, bool first, bool second);
    // Equal keys, the wildcard, or a pair of the table in either order.
    bool (*areRelated)(uint64_t a, uint64_t b);
};

struct FamilyALinks {
    // The family's static record for index 0 to 2, or null.
    void* (*record)(int32_t index);
    // The entity's kind flag word when it is of the family, else -1.
    int32_t (*kindFlag)(const WorldEntity* entity);
};

using GlobalStateByteSource = uint8_t (*)();

// Whether an object of the platform's mode class exists (platform/).
using ModeObjectTest = bool (*)();

// Entity family B's registered-object table: the value of the entry whose object's key is
// `key` and that object's data pointer; false when no entry has it.
using RegisteredObjectFinder = bool (*)(uint64_t key, uint64_t* value, void** data);

// Each setter returns true so a static initialiser can keep its call.
bool SetPairTableLinks(const PairTableLinks& links);
bool SetFamilyALinks(const FamilyALinks& links);
bool SetGlobalStateByteSource(GlobalStateByteSource source);
bool SetRegisteredObjectFinder(RegisteredObjectFinder finder);
bool SetModeObjectTest(ModeObjectTest test);

namespace PairTable {
bool HasKey(uint64_t key, bool first, bool second);
bool AreKeysRelated(uint64_t a, uint64_t b);
}  // namespace PairTable

void* GetFamilyARecord(int32_t index);
int32_t GetFamilyAKindFlag(const WorldEntity* entity);
uint8_t ReadGlobalStateByte();
bool FindRegisteredObject(uint64_t key, uint64_t* value, void** data);
bool IsModeObjectPresent();

// The links as they are, so a test can put back what it replaced.
struct AppStateLinks {
    PairTableLinks pairTable;
    WorldPoolWalker walker;
    FamilyALinks familyA;
    GlobalStateByteSource globalStateByte;
    RegisteredObjectFinder registeredObjects;
    ModeObjectTest modeObject;
};
AppStateLinks GetAppStateLinks();
void RestoreAppStateLinks(const AppStateLinks& links);
