#pragma once

// The cooldown stamps shared by every character: a small table of stamps with its own lock,
// so that a test of the time since a stamp, the new stamp and what follows from it happen as
// one step for all characters.

#include <cstdint>
#include <source_location>

#include "engine/core/game_time.h"
#include "engine/sync/sync.h"

struct CooldownStamps {
    static constexpr int32_t kSlotCount = 2;
    static constexpr uint64_t kLockName = 0x9d791972a98ab20f;
    static constexpr int32_t kLockKind = 29;

    SharedMutex lock;
    uint64_t lockName = kLockName;
    int32_t lockKind = kLockKind;
    GameTime stamps[kSlotCount] = {kNeverTime, kNeverTime};

    // Writes the start-up values: the lock's name and kind, both stamps never.
    static void Init(CooldownStamps* table);

    // The lock, taken exclusive; the caller holds it around a test and its stamp.
    static void Lock(CooldownStamps* table, std::source_location loc = std::source_location::current());
    static void Unlock(CooldownStamps* table, std::source_location loc = std::source_location::current());
    // Service 1's clock time minus the slot's stamp; a never stamp gives the span since never,
    // so every cooldown test passes.
    static GameTime ElapsedSince(const CooldownStamps* table, int32_t slot);
    // The slot's stamp := service 1's clock time.
    static void Stamp(CooldownStamps* table, int32_t slot);
    // Both stamps back to never.
    static void Reset(CooldownStamps* table);
};

CooldownStamps* GetCooldownStamps();
