#pragma once

// What a caller hands the controller slots (a controller type with optional inline
// parameters) and what a controller reports each frame (two points and a kind).

#include <cstddef>
#include <cstdint>

#include "engine/world/transform.h"

// The controller every slot returns to on a reset or an expiry.
constexpr uint64_t kDefaultControllerType = 0xc92e387fc4a96e1d;
// Controllers are built inside a slot's storage and take their parameters from the request.
constexpr size_t kControllerStorageSize = 560;
constexpr size_t kControllerParamsSize = 64;

struct ControllerRequest {
    uint8_t hasParams = 0;
    uint64_t type = kDefaultControllerType;
    alignas(16) uint8_t params[kControllerParamsSize] = {};  // read only while hasParams is 1
};

// Output kinds with a meaning to the slots.
constexpr int32_t kOutputNone = 0;
constexpr int32_t kOutputValid = 1;
constexpr int32_t kOutputFlagged = 2;  // the character reported a blocked look-ahead
constexpr int32_t kOutputLookNowhere = 3;

// The points a fresh output holds.
constexpr Vec4 kDefaultOutputPoint{0.0f, 0.0f, 0.0f, 1.0f};

struct ControllerOutput {
    Vec4 point0 = kDefaultOutputPoint;
    Vec4 point1 = kDefaultOutputPoint;
    int32_t kind = kOutputNone;
};
