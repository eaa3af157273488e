#pragma once

// A route's info record: its id and per-point values by key, as level data (and tests) give
// them. A value missing for a point reads as the caller's default.

#include <cstdint>
#include <map>
#include <utility>

struct RouteInfo {
    uint64_t id = 0;

    static uint64_t GetU64(const RouteInfo* info, uint64_t key, int32_t index, uint64_t fallback);
    static int32_t GetInt(const RouteInfo* info, uint64_t key, int32_t index, int32_t fallback);
    static float GetFloat(const RouteInfo* info, uint64_t key, int32_t index, float fallback);

    static void SetU64(RouteInfo* info, uint64_t key, int32_t index, uint64_t value);
    static void SetInt(RouteInfo* info, uint64_t key, int32_t index, int32_t value);
    static void SetFloat(RouteInfo* info, uint64_t key, int32_t index, float value);

    // Each value keeps the kind it was set as; a read of another kind finds nothing.
    struct Value {
        uint8_t kind;
        uint64_t bits;
    };
    std::map<std::pair<uint64_t, int32_t>, Value> values;
};
