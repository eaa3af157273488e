#pragma once

// The 64 dynamic points the game makes at run time in the last 64 indices of the point table
// (8576 + slot), each with a time stamp and a state: 0 in use, 1 aged (it may expire), 2 free.
// Points are made on physics bodies around the distinguished character at most every 90 s and
// expire in phase 2 once aged for more than 330 s and used by no character's interaction.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/transform.h"

struct NavigationAgent;
struct SceneBody;

struct DynamicPointPool {
    static constexpr int32_t kSlots = 64;
    static constexpr uint16_t kFirstIndex = 8576;
    static constexpr int32_t kInUse = 0;
    static constexpr int32_t kAged = 1;
    static constexpr int32_t kFree = 2;
    static constexpr GameTime kRefreshInterval = 0x5a00000000;  // 90 s
    static constexpr GameTime kExpiryAge = 0x14a00000000;       // 330 s
    static constexpr int32_t kInteractionRecords = 32;

    struct Slot {
        GameTime stamp;
        int32_t state;
    };

    const GameTime* clock;  // the clock service's current time
    Vec4 lastRefreshPosition;
    GameTime lastRefreshTime;
    Slot slots[kSlots];

    // Keeps the clock of service 1 (which must exist) and makes the pool the point table's
    // source of dynamic points.
    static void Init(DynamicPointPool* pool);
    // A point at a world position on a physics body: its index, or 0xffff for a bad body or a
    // full table (the pool unchanged).
    static uint16_t CreatePoint(DynamicPointPool* pool, const Vec4& position, const SceneBody* body);
    static void FreePoint(DynamicPointPool* pool, int32_t slot, int32_t removalArgument);
    static bool IsPointLive(const DynamicPointPool* pool, uint16_t index);
    // Lists live points (8576 + slot) in slot order, up to `max`; with flags bit 0 only those the
    // agent can stand on.
    static int32_t CollectPoints(const DynamicPointPool* pool, uint16_t* out, int32_t max, uint32_t flags,
                                 const NavigationAgent* agent);
    static void RefreshAroundPlayer(DynamicPointPool* pool, bool near);
    // Frees the aged points older than 330 s that no character's interaction uses.
    static void ExpireStale(DynamicPointPool* pool);
    // Every slot free, no clock (tests).
    static void Reset(DynamicPointPool* pool);
};

DynamicPointPool* GetDynamicPointPool();
