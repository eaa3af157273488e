#pragma once

// Candidate sets of interaction points kept for reuse, each under a small handle: a refresh
// that finds the set it stored last unchanged skips the work. Thread-safe.

#include <cstdint>
#include <mutex>

struct InteractionSetCache {
    static constexpr int32_t kCapacity = 64;
    static constexpr int32_t kWords = 135;  // 8640 points

    struct Slot {
        int32_t handle;  // the slot's index while used, -1 while free
        uint32_t limit;
        uint64_t bits[kWords];
    };

    std::mutex mutex;
    Slot slots[kCapacity];

    InteractionSetCache();

    // Whether the handle names a stored set equal to `set` (only its low 16 bits count).
    static bool Matches(InteractionSetCache* cache, int32_t handle, const uint64_t* set);
    // Frees the handle's set; an unknown handle is ignored.
    static void Release(InteractionSetCache* cache, int32_t handle);
    // Stores a copy of the set with its candidate limit; the pointer to the stored set's
    // handle, which is -1 when every slot is taken.
    static const int32_t* Store(InteractionSetCache* cache, const uint32_t* limit, const uint64_t* set);
    static void Reset(InteractionSetCache* cache);
};

// The process-wide cache the characters' refreshes use.
InteractionSetCache* GetInteractionSetCache();
