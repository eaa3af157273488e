#pragma once

// What asks for a point evaluation: the owner the request is made for and two words the
// request carries on, and the request made from it.

#include <cstdint>

#include "engine/points/point_eval_request.h"

struct PointEvalHolder {
    EntityHandle owner;
    uint64_t wordA;
    uint64_t wordB;
};

// A request from the current heap, zero-filled and built from the holder; null when the heap
// has no room.
PointEvalRequest* CreatePointEvalRequest(const PointEvalHolder* holder, const AttachedState* snapshot,
                                         uint64_t value, const void* data);
