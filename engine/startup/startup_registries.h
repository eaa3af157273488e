#pragma once

// What the game hands the engine at start-up besides its services: keyed records for the
// engine's two start-up registries, the two start-up flags, two engine objects to reset and two
// further objects to initialise. Each keeps what a caller could observe.

#include <cstdint>

struct StartupRegistry {
    static constexpr int32_t kCapacity = 8;
    uint64_t keys[kCapacity];
    const void* records[kCapacity];
    int32_t count;

    // False when the registry is full.
    static bool Add(StartupRegistry* registry, uint64_t key, const void* record);
    // The record added under the key, or null.
    static const void* Find(const StartupRegistry* registry, uint64_t key);
};

// The first registry takes the game's content records, the second its one profile record.
StartupRegistry* GetStartupRegistryA();
StartupRegistry* GetStartupRegistryB();

struct StartupFlags {
    uint8_t first;
    uint8_t second;
};
StartupFlags* GetStartupFlags();

// An engine object the start-up resets: how often it was reset and the second flag it saw.
struct StartupResetObject {
    int32_t resets;
    uint8_t secondFlagAtReset;

    static void Reset(StartupResetObject* object);
};
StartupResetObject* GetStartupResetObject(int32_t index);  // 0 or 1

// The two objects the start-up initialises last: how often each was.
int32_t* GetStartupInitCount(int32_t index);  // 0 (C) or 1 (D)

void ResetStartupRegistries();
