#pragma once

// Service 20: a one-byte engine object that start-up marks as set up; nothing else is kept.

#include <cstdint>

struct SetUpMarkerService {
    uint8_t setUp;
    static void SetUp(SetUpMarkerService* service);
};
