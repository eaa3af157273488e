#pragma once

// Service 9, the statistics service: records of two sizes, all empty, behind the statistics
// and achievement debug pages.

#include <cstdint>

struct StatsService {
    uint8_t recordsA[128][80];
    uint8_t recordsB[704][40];
    bool started;
};
