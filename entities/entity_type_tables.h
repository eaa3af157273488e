#pragma once

// The entity-type set-up the game build runs: the type tables, the small-class registry,
// the component classes, the world-entity class records and the named-entity lookups.

#include <cstdint>
#include <vector>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct EntityTypeTables {
    static constexpr int32_t kEntryBytes = 136;
    static constexpr int32_t kGrowBy = 16;

    int32_t entryBytes;
    int32_t growBy;
    bool registeredWithScheduler;

    static void Init(EntityTypeTables* tables);
};

struct SmallClassRegistry {
    static constexpr int32_t kReserved = 16;
    // Builds the registry into `classes` (room for 16 kept first).
    static void Build(std::vector<uint64_t>* classes);
};

struct ComponentClassRecord {
    uint8_t bytes[48];
};

namespace ComponentClasses {
void SetUp(ComponentClassRecord* records);  // an array of five
const ComponentClassRecord* Records();
}  // namespace ComponentClasses

namespace WorldEntityClasses {
constexpr uint64_t kClassKeys[4] = {0x3bf8f3188f65704c, 0x0e16ef3d1038cb15, 0xd24c216c91c7da2f,
                                    0x68f34eff72ac5fb7};
void ResolveTypes();
// The class record resolved for kClassKeys[i], or null.
void* Resolved(int32_t index);
}  // namespace WorldEntityClasses

// The 32-byte position record kept for a named entity: a position and a rotation.
using NamedEntityPosition = Transform;
static_assert(sizeof(NamedEntityPosition) == 32);

// The registry of named entities the name-to-entity lookups search: 64 slots, searched
// only while the registry is active.
struct NamedEntityRegistry {
    static constexpr int32_t kSlots = 64;

    struct Slot {
        uint64_t nameKey;  // 0: the slot is free
        EntityHandle handle;
        NamedEntityPosition position;
    };

    Slot slots[kSlots];
    bool active;

    // Files the entity under the key (replacing an earlier entry of that key); false when
    // every slot is taken or the key is 0.
    static bool Register(NamedEntityRegistry* registry, uint64_t nameKey, const WorldEntity* entity,
                         const NamedEntityPosition& position);
    static void Unregister(NamedEntityRegistry* registry, uint64_t nameKey);
    // The slot filed under the key, or null (also null while the registry is inactive).
    static const Slot* Find(const NamedEntityRegistry* registry, uint64_t nameKey);
    static void Reset(NamedEntityRegistry* registry);
};
NamedEntityRegistry* GetNamedEntityRegistry();

// The named-entity lookups handed to the name-to-entity service.
// The entity of the named record while its handle (slot and id) still resolves; else null.
void* ResolveNamedEntity(uint64_t nameKey);
// out (32 bytes) := the named entity's position record; zero when the key is not filed.
void* FindNamedEntityRecord(void* out, uint64_t nameKey);

// True for equal keys, when either key is a wildcard and for the compatible pairs (one key of
// each of two groups).
bool TypeHashesMatch(uint64_t a, uint64_t b);

// The spawn type tables the engine start builds once the engine is set up.
namespace SpawnTypeTables {
void Build();
bool IsBuilt();
void Reset();
}  // namespace SpawnTypeTables
