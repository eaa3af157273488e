/*
 * Maps script numbers to speed and mode classes by range check; they differ in where an
 * out-of-range value lands: speed 7 becomes 3, mode 7 becomes 0.
 */
#include "engine/navigation/move_speed.h"

namespace MoveSpeed {

int32_t FromScript(int32_t value) {
    return value >= kWalk && value <= kSprint ? value : kUnsupported;
}

const char* GetName(int32_t value) {
    static constexpr const char* kNames[] = {"walk", "run", "sprint", "unsupported"};
    if (value < 0 || value > kUnsupported) return "unknown speed";
    return kNames[value];
}

}  // namespace MoveSpeed

namespace MoveMode {

int32_t FromScript(int32_t value) {
    constexpr int32_t kLastMode = 3;
    return value >= 0 && value <= kLastMode ? value : 0;
}

}  // namespace MoveMode
