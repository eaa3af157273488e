#pragma once

// The six-member slot enumeration scripts pass by value.

#include <cstdint>

// Members 0 to 5 are kept; any other value becomes the count, 6.
inline int32_t* EnumToIndexOrCount(int32_t* out, int32_t value) {
    constexpr int32_t kMemberCount = 6;
    *out = value >= 0 && value < kMemberCount ? value : kMemberCount;
    return out;
}
