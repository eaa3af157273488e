#pragma once

// Service 9, the statistics service: records of two sizes, all empty, behind the statistics
// and achievement debug pages.

#include <cstdint>

struct StatsService {
    static constexpr int32_t kIntStatCapacity = 64;

    uint8_t recordsA[128][80];
    uint8_t recordsB[704][40];
    bool started;
    // Integer statistics by 64-bit key.
    uint64_t intStatKeys[kIntStatCapacity];
    int32_t intStatValues[kIntStatCapacity];
    int32_t intStatCount;
    // How often the service was asked to refresh what it reports (it keeps no other state).
    int32_t refreshCount;

    // False (out untouched) for a statistic the service does not have.
    static bool ReadInt(const StatsService* service, uint64_t key, int32_t* out);
    // False when the table is full.
    static bool SetInt(StatsService* service, uint64_t key, int32_t value);
    static void ResetStat(StatsService* service, int32_t zero, uint64_t key);
    // Adds the value to the statistic (made at 0 first); false when the table is full.
    static bool Notify(StatsService* service, int32_t value, uint64_t key, int32_t zero);
    // The same as Notify: the delta added to the statistic.
    static bool Add(StatsService* service, int32_t delta, uint64_t key, int32_t zero) {
        return Notify(service, delta, key, zero);
    }
    static bool NotifyPair(StatsService* service, int32_t value, uint64_t keyA, uint64_t keyB, int32_t zero);
    // Brings what the service reports up to date after the game changed its rules.
    static void Refresh(StatsService* service);
};
