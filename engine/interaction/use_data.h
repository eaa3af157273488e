#pragma once

// The use data of an interactive object: what the engine keeps of an object characters can
// use (its type key, use mode, busy byte and the handles of those using it). Objects without
// it cannot be used.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/entity.h"

// One use point of an object, as the object's use data lists it: its value flag, the locator
// that places it (0: placed from named clips), its align key (0: the default), its name, its
// special byte, its kind (0: no use phase), its value and its alignment blend.
// How the alignment at a use point blends: two times and a variant.
struct UseBlendRecord {
    float holdEnd = 0.0f;
    float blendIn = 0.0f;
    uint8_t variant = 0;
};

struct UsePointEntry {
    uint8_t valueFlag = 0;
    uint64_t locatorKey = 0;
    uint64_t alignKey = 0;
    const char* name = nullptr;
    uint8_t special = 0;
    int32_t kind = 0;
    int32_t value = 0;
    const UseBlendRecord* blend = nullptr;  // null: the defaults
};

// A locator of the object's pose presets: a point in the frame of the object, or of one of
// its skeleton's bones (-1: the object itself).
struct UseLocator {
    uint64_t key;
    Vec4 local;
    int16_t bone = -1;
};

struct UseData {
    static constexpr uint32_t kMaxOccupants = 8;
    static constexpr uint32_t kMaxUsePoints = 32;
    // Objects of use mode 3 are operated through an entity of their own; mode 5 objects are
    // approached from a point of theirs.
    static constexpr int32_t kOperatedMode = 3;
    static constexpr int32_t kApproachMode = 5;

    uint64_t typeKey = 0;
    int32_t useMode = 0;
    uint8_t busy = 0;
    // The engine's use test: set while the object may not be approached from a side.
    uint8_t useBlocked = 0;
    // Guards the occupant handles, which the users of the object read.
    RwLock occupantLock;
    EntityHandle occupants[kMaxOccupants];
    uint32_t occupantCount = 0;
    // The object's use points (not owned) and its pose presets (not owned).
    const UsePointEntry* points = nullptr;
    uint32_t pointCount = 0;
    const UseLocator* locators = nullptr;
    uint32_t locatorCount = 0;
    // Who holds each use point's claim, under the claim lock.
    SpinLock claimLock;
    EntityHandle claimants[kMaxUsePoints];
    // Use mode 3: the entity the object operates (empty: none).
    EntityHandle operatedEntity;
    // Use mode 5: the point in the object's frame it is approached from, and the entity it is
    // linked to (whose direction the approach faces).
    Vec4 approachPoint{};
    EntityHandle linked;
    // The key of the placement hint a use of the object follows (0: none).
    uint64_t placementKey = 0;
};

namespace Entity {

// The entity's use data, or null when it has none (or for null).
UseData* GetUseData(const WorldEntity* entity);
// Gives the entity its use data (not owned; null takes it away).
void SetUseData(const WorldEntity* entity, UseData* data);

}  // namespace Entity
