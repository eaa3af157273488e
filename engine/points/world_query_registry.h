#pragma once

// The engine's registry of what characters know of the world, asked for a querier's record:
// whether it is far from the action and whether its registry flag is set.

#include <cstdint>

struct WorldQueryRecord {
    uint64_t key;
    uint8_t farFlag;
    uint8_t registryFlag;
};

namespace WorldQueryRegistry {
constexpr int32_t kCapacity = 64;
// Files or replaces the record of its key; false when full.
bool Add(const WorldQueryRecord& record);
// Query with two option values: out[0] found, out[1] the far flag, out[2] the next query's.
void QueryRecord(uint64_t key, uint8_t optionA, uint8_t optionB, uint8_t out[3]);
// The record's registry flag (false without a record).
bool TestRecord(uint64_t key);
void Reset();
}  // namespace WorldQueryRegistry
