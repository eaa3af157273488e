#pragma once

// What a navigation query is filtered by: the agent settings that give its area mask, and
// the filters that say, for the entity a query is made for, which obstacles block it. A
// filter is handed over as a 64-bit value that the ray query reads back.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

// A navigation agent's settings: the area mask its rays keep to, and an override mask that
// holds up to and including its stamp.
struct NavAgentSettings {
    // Bit of `flags`: once the override has run out, no area mask at all.
    static constexpr uint8_t kNoDefaultMask = 0x20;
    static constexpr uint16_t kDefaultAreaMask = 127;

    GameTime overrideStamp = kNeverTime;
    uint16_t overrideMask = 0;
    uint16_t defaultMask = kDefaultAreaMask;
    uint8_t flags = 0;
};

// True when `obstacle`, an entity whose shape a query met, blocks a query made for `owner`.
using NavFilterCallback = bool (*)(const EntityHandle& owner, const WorldEntity* obstacle);

struct NavQueryFilter {
    NavFilterCallback blocks = nullptr;  // null: every obstacle blocks
    EntityHandle owner;
};

namespace NavAgent {

// *out := the value of a filter that asks `callback` about obstacles for `handle`. The value
// is never 0 and stays readable for the next NavQueryFilters::kLifetime filters made; the
// settings and `one` are not read.
uint64_t* GetQueryFilter(uint64_t* out, const NavAgentSettings* settings, NavFilterCallback callback,
                         int32_t one, const EntityHandle& handle);

}  // namespace NavAgent

namespace NavQueryFilters {

constexpr uint64_t kLifetime = 1024;

// *out := the filter the value names; false (out untouched) for 0 or a value made more than
// kLifetime filters ago.
bool Find(uint64_t value, NavQueryFilter* out);
// Whether the filter the value names lets `obstacle` through; a value that names no filter
// lets nothing through.
bool Blocks(uint64_t value, const WorldEntity* obstacle);
uint64_t MadeCount();
void Reset();

}  // namespace NavQueryFilters
