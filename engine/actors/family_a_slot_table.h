#pragma once

// The engine's slot table of entity family A: 512 records of registered entities, each with
// the entity, its team (255 for none), position, velocity, handle, a key, a value and a
// radius, and the spatial helper that answers sphere queries over them as 512-bit masks.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct FamilyASlotRecord {
    WorldEntity* entity;
    uint8_t team;
    Vec4 position;
    Vec4 velocity;
    EntityHandle handle;
    uint64_t key;
    uint32_t value;
    float radius;
};

struct FamilyASlotMask {
    uint64_t words[8];
};

// The sphere-query helper's configuration (a static engine object, set up by the family).
struct FamilyASpatialHelper {
    int32_t mode;
    int32_t optionA;
    int32_t optionB;
    float cellSize;
    float maxRadius;
    int32_t enabled;
};

class FamilyASlotTable {
public:
    static constexpr int32_t kCapacity = 512;
    static constexpr int32_t kWords = kCapacity / 64;
    static constexpr int32_t kInvalidSlot = -1;
    static constexpr uint8_t kNoTeam = 255;

    // Empties every slot.
    static void Reset(FamilyASlotTable* table);
    // Ends the table's set-up after a reset.
    static void Finish(FamilyASlotTable* table);
    // The lowest free slot takes the entity; kInvalidSlot when all are taken or for null.
    static int32_t Insert(FamilyASlotTable* table, WorldEntity* entity, uint32_t value, float radius,
                          uint8_t team);
    static void Remove(FamilyASlotTable* table, int32_t slot);
    // Refreshes the slot of `slot`: the entity's world position and motion, value and radius.
    static void Update(FamilyASlotTable* table, int32_t slot, uint32_t value, float radius);
    static WorldEntity* GetEntity(const FamilyASlotTable* table, int32_t slot);
    // The slot's handle; the empty handle for a free or bad slot.
    static EntityHandle GetHandle(const FamilyASlotTable* table, int32_t slot);
    static const FamilyASlotRecord* GetRecord(const FamilyASlotTable* table, int32_t slot);
    // Bit n set for every used slot whose position lies within `radius` of `centre`.
    static void QuerySphere(const FamilyASlotTable* table, const Vec4& centre, float radius,
                            FamilyASlotMask* out);

    FamilyASlotRecord records[kCapacity] = {};
    uint64_t used[kWords] = {};
    int32_t finishes = 0;
    Mutex lock;  // inserts and removals
};

FamilyASlotTable* GetFamilyASlotTable();
// The sphere-query helper; null until the family configures it.
FamilyASpatialHelper* GetFamilyASpatialHelper();
void ConfigureFamilyASpatialHelper(int32_t mode, int32_t optionA, int32_t optionB, float cellSize,
                                   float maxRadius, int32_t enabled);
void ResetFamilyASpatialHelper();
