#pragma once

// Key latches: a variable of the game that holds one 64-bit key at a time, registered with
// the engine with its default, and the keys the engine has been told to publish from it.

#include <cstdint>

struct KeyLatchPublication {
    uint64_t channel;
    const uint64_t* latch;
    uint64_t key;
    int32_t priority;
    uint64_t constant;
    uint64_t timing;
    int32_t flags;
};

namespace KeyLatch {

// Registers the latch variable with the value it returns to when cleared.
void Register(uint64_t* latch, uint64_t defaultKey);
bool IsRegistered(const uint64_t* latch);
// The latch's registered default; 0 for a latch never registered.
uint64_t DefaultOf(const uint64_t* latch);
void Publish(uint64_t channel, const uint64_t* latch, uint64_t key, int32_t priority, uint64_t constant,
             uint64_t timing, int32_t flags);
// The latest publication on the channel, or null when none was made; the record stays valid
// until the next Publish.
const KeyLatchPublication* LastPublished(uint64_t channel);
int32_t PublicationCount();
void ResetForTests();

}  // namespace KeyLatch
