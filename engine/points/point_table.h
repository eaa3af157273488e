#pragma once

// The engine's global table of world points: 8,640 indices, 0..8575 the level's points and
// 8576..8639 the dynamic points the game makes at run time (0xffff is no point). Each entry
// starts with a descriptor word (bits 0-4 the kind, bit 8 blocked, bit 9 excluded) and carries
// a position, a standing position, a rotation and direction, the object it belongs to, a
// point record and the point's data with its navigation location. A bitset marks the points
// made on moving bodies; one reader-writer lock guards the dynamic points.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/sync/sync.h"
#include "engine/world/transform.h"

constexpr uint16_t kNoPoint = 0xffff;

// The record the tests read of a point: a value, a grade, its flag (byte 9) and its id.
struct PointRecord {
    float value;
    uint8_t grade;
    uint8_t reserved[4];
    uint8_t flag;
    uint8_t spare[6];
    uint64_t id;
};
static_assert(offsetof(PointRecord, flag) == 9);

// Where a point lies in the navigation search: its search node and a flag byte.
struct PointNavLocation {
    uint16_t searchNode;
    uint8_t flags;
};

struct PointData {
    uint64_t key;
    Vec4 position;
    PointNavLocation navLocation;
    uint8_t hasNavLocation;

    // The navigation location, or null when the point has none.
    static const PointNavLocation* GetNavLocation(const PointData* data);
};

struct PointEntry {
    static constexpr uint16_t kKindMask = 0x1f;
    static constexpr uint16_t kBlocked = 0x100;
    static constexpr uint16_t kExcluded = 0x200;

    uint16_t descriptor;
    uint8_t live;
    uint8_t contextFlag;  // the engine's current-context flag when the point was made
    Vec4 position;
    Vec4 standing;  // the position a character takes at the point
    Quat rotation;
    Vec4 direction;
    uint8_t hasDirection;
    uint64_t objectId;  // the object (or body) the point belongs to; 0 for none
    PointRecord record;
    PointData data;

    static uint8_t Kind(const PointEntry* entry) {
        return static_cast<uint8_t>(entry->descriptor & kKindMask);
    }
};

// A listener of the point table: told of every point put into the table, and asked for the
// place that lies best in front of the player.
class PointTableListener {
public:
    virtual ~PointTableListener() = default;
    virtual void OnPointEntry(const PointEntry* entry, uint16_t index) = 0;
    virtual bool FindBestInFront(Transform* out) = 0;
};

// A point filter of PointTable::Query: (its record, point index) -> keep.
using PointFilter = bool (*)(void* record, uint16_t index);

// Where a nearest-point search starts: a position and a direction.
struct PointSearchOrigin {
    Vec4 position;
    Vec4 direction;
};

struct PointTable {
    static constexpr int32_t kCount = 8640;
    static constexpr int32_t kLevelCount = 8576;
    static constexpr uint16_t kFirstDynamic = 0x2180;
    static constexpr int32_t kDynamicCount = 64;
    static constexpr int32_t kWords = kCount / 64;

    PointEntry entries[kCount];
    uint64_t moving[kWords];
    uint16_t reservations[kCount];  // how many holders reserved each point
    RwLock dynamicLock;             // taken exclusive while dynamic points are made or freed
    void* dynamicSource;            // the pool the dynamic points come from
    // Points whose derived data must be made again, and who is told of new points.
    static constexpr int32_t kListenerCapacity = 8;
    uint64_t dirty[kWords];
    PointTableListener* listeners[kListenerCapacity];
    int32_t listenerCount;
    // When each point was last used, under its own lock; a point whose bit in `used` is clear
    // was never used.
    RwLock useLock;
    uint64_t used[kWords];
    GameTime lastUse[kCount];

    // Puts a level point (index below kLevelCount) into the table; false for a bad index.
    static bool SetLevelPoint(PointTable* table, uint16_t index, const PointEntry& entry);
    // The lowest free dynamic index takes the entry; kNoPoint when every one is taken.
    static uint16_t AddDynamic(PointTable* table, const PointEntry& entry);
    // Takes the point out (the removal argument is the engine's).
    static void Remove(PointTable* table, uint16_t index, int32_t removalArgument);
    // The live entry of the index, or null.
    static const PointEntry* Find(const PointTable* table, uint16_t index);
    static void SetMoving(PointTable* table, uint16_t index, bool moving);
    static bool IsMoving(const PointTable* table, uint16_t index);
    static void RegisterDynamicSource(PointTable* table, void* source) { table->dynamicSource = source; }
    static void Reset(PointTable* table);

    // The live points inside the axis-aligned box (centre ± half extent, every axis) that the
    // filter keeps (null keeps all), in index order, up to `capacity` indices into out; the count.
    static int32_t Query(const PointTable* table, const Vec4& centre, float halfExtent, PointFilter filter,
                         void* filterRecord, uint16_t* out, int32_t capacity);
    // Collection kind 2 sets bit i of `bits` (kWords words) for every live point i within the
    // sphere (its w is the radius); any other kind collects nothing.
    static void CollectNear(const PointTable* table, const Vec4& sphere, int32_t kind, uint64_t* bits);
    // The live point of `kind` nearest to the origin's position and within `radius` of it (the
    // lower index on a tie); kNoPoint when none. The direction and the flag are the engine's
    // ranking options, which this table does not weigh.
    static uint16_t FindNearest(const PointTable* table, int32_t kind, const PointSearchOrigin& origin,
                                float radius, int32_t flag);
    static void MarkDirty(PointTable* table, uint16_t index);
    static bool IsDirty(const PointTable* table, uint16_t index);
    // False when the table has its fill of listeners; a listener already added is not added twice.
    static bool AddListener(PointTable* table, PointTableListener* listener);
    static void RemoveListener(PointTable* table, PointTableListener* listener);
    static void Reserve(PointTable* table, uint16_t index);
    // Gives back `count` of the point's reservations; never below none.
    static void Release(PointTable* table, uint16_t index, int32_t count);
    static int32_t ReservationCount(const PointTable* table, uint16_t index);
    // Records a use of the point at `now`; an index outside the table is ignored.
    static void StampUse(PointTable* table, uint16_t index, GameTime now);
    // When the point was last used; false when it never was (or the index is outside).
    static bool GetLastUse(PointTable* table, uint16_t index, GameTime* out);
};

PointTable* GetPointTable();
