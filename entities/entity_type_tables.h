#pragma once

// The entity-type set-up the game build runs: the type tables, the small-class registry,
// the component classes and the world-entity class records.

#include <cstdint>
#include <vector>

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

// The spawn type tables the engine start builds once the engine is set up.
namespace SpawnTypeTables {
void Build();
bool IsBuilt();
void Reset();
}  // namespace SpawnTypeTables
