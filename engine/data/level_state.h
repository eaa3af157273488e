#pragma once

// The loaded level's state record: 64 flag bits that the level's systems read.

#include <atomic>
#include <cstdint>

struct LevelState {
    // Set while the level holds the stored characters back from being restored.
    static constexpr int32_t kHoldsStoredCharactersBit = 49;

    std::atomic<uint64_t> flags{0};

    bool HasFlag(int32_t bit) const { return ((flags.load(std::memory_order_relaxed) >> bit) & 1u) != 0; }
    void SetFlag(int32_t bit, bool on);
};

// The program's level state; null while no level is loaded (SetLevelLoaded(false)).
LevelState* GetLevelState();
// A level is loaded from the start; tests take it away and give it back.
void SetLevelLoaded(bool loaded);
// Loaded, every flag clear.
void ResetLevelState();
