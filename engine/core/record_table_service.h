#pragma once

// Service 26: an engine table of 128 records of 24 bytes with a count and a flag, made and
// set up at start-up.

#include <cstdint>

struct RecordTableService {
    uint8_t records[128][24];
    int32_t count;
    uint8_t flag;
    int32_t setUpCalls;
};
