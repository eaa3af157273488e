#pragma once

// The engine's location events: something happened at a point, for the systems that listen to
// places (sound propagation, awareness). The stand-in keeps the count and the latest post.

#include <cstdint>

#include "engine/world/transform.h"

struct LocationEventPost {
    Vec4 point;
    Vec4 direction;
    float strength;
    int32_t kind;
    int32_t source;
    int32_t radius;
    int32_t group;
    int32_t flags;
};

struct LocationEventService {
    uint64_t posted = 0;
    LocationEventPost last{};

    static void Post(LocationEventService* service, const Vec4& point, const Vec4& direction, float strength,
                     int32_t kind, int32_t source, int32_t radius, int32_t group, int32_t flags);
};

// The program's service.
LocationEventService* GetLocationEventService();
