#pragma once

// The engine's shot routines: a shot fired along a segment by an item, the general routine
// for every kind and the special routine for the kinds that need the shooter's own handling.
// The engine keeps the shots it made (a ring of records) and what the routines were asked.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

// The range record of a shooting item: its default range, or its parent record's when it
// gives none.
struct ItemShotRecord {
    float defaultRange = 0.0f;
    const ItemShotRecord* parent = nullptr;
};

// The trace a general shot draws; it takes the shot's segment once the shot is made.
struct ShotTrace {
    Vec4 start{};
    Vec4 end{};
    uint8_t set = 0;
};

struct ShotRecord {
    uint64_t kind = 0;
    Vec4 start{};
    Vec4 segment{};  // start to end
    EntityHandle item;
    EntityHandle shooter;
    uint8_t special = 0;
    // The special routine's fixed parameters: spread and speed.
    float spread = 0.0f;
    float speed = 0.0f;
    ShotTrace trace;
    ShotTrace* GetTrace() { return special != 0 ? nullptr : &trace; }
};

namespace ShotRoutines {
constexpr int32_t kRecords = 32;
ShotRecord* FireGeneral(uint64_t kind, const Vec4& start, const Vec4& segment, const WorldEntity* item,
                        const WorldEntity* shooter);
ShotRecord* FireSpecial(uint64_t kind, const Vec4& start, const Vec4& segment, float spread, float speed,
                        const WorldEntity* item, const WorldEntity* shooter);
int32_t GeneralCount();
int32_t SpecialCount();
void Reset();

// The item's range record (not owned), or null.
const ItemShotRecord* GetRecord(const WorldEntity* item);
void SetRecord(const WorldEntity* item, const ItemShotRecord* record);
}  // namespace ShotRoutines
