/*
 * Looks up a fixed text by index after checking the range.
 */
#include "character/class/move_flag_name.h"

const char* MoveFlagName(int32_t value) {
    static constexpr const char* kNames[] = {"slow", "normal", "fast"};
    return value >= 0 && value <= 2 ? kNames[value] : "move flag ?";
}
