#pragma once

// The engine's registry of what characters know of the world, asked for a querier's record
// (whether it is far from the action and whether its registry flag is set) and for a
// candidate point's flags.

#include <cstdint>

struct WorldQueryRecord {
    uint64_t key;
    uint8_t farFlag;
    uint8_t registryFlag;
};

// What the registry says of a point, by the point data's key.
struct WorldQueryPointRecord {
    uint64_t pointKey;
    uint8_t flagA;
    uint8_t flagB;
    uint8_t reject;
    uint8_t flagC;
};

namespace WorldQueryRegistry {
constexpr int32_t kCapacity = 64;
// Files or replaces the record of its key; false when full.
bool Add(const WorldQueryRecord& record);
// Query with two option values: out[0] found, out[1] the far flag, out[2] the next query's.
void QueryRecord(uint64_t key, uint8_t optionA, uint8_t optionB, uint8_t out[3]);
// The record's registry flag (false without a record).
bool TestRecord(uint64_t key);
// Files or replaces the flags of a point; false when full.
bool AddPoint(const WorldQueryPointRecord& record);
// Query with four option values for a point: out = flag A, flag B, the reject flag, flag C; all
// 0 for a point the registry does not know. The options are the engine's; the last ones asked
// are kept for whoever reads them.
void QueryPoint(uint64_t pointKey, const uint8_t options[4], uint8_t out[4]);
void LastPointOptions(uint8_t out[4]);
void Reset();
}  // namespace WorldQueryRegistry
