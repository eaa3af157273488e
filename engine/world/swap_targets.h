#pragma once

// The objects a state swap acts on, found by id: each holds the ids it shows now in place of
// others (a swap from A to B makes it show B where it showed A) and the sub-objects every swap
// of it reaches too.

#include <cstdint>
#include <map>
#include <vector>

struct SwapTarget {
    uint64_t id = 0;
    std::map<uint64_t, uint64_t> shown;   // id -> what the target shows in its place
    std::vector<SwapTarget*> subObjects;  // not owned
    int32_t swaps = 0;

    // From now on the target shows `to` where it showed `from`; the third id and the flag are
    // the engine's.
    static void Swap(SwapTarget* target, uint64_t from, uint64_t to, uint64_t third, int32_t flag);
    // What the target shows for the id: the id itself when no swap replaced it.
    static uint64_t Shown(const SwapTarget* target, uint64_t id);
};

namespace SwapTargets {
// The target filed under the id, or null. Targets are not owned.
SwapTarget* Find(uint64_t id);
void Add(SwapTarget* target);
void Reset();
}  // namespace SwapTargets
