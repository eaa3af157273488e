#pragma once

// The bounded lists the route searches keep (open, closed, neighbours): route indexes with a
// fraction and one more value each, in insertion order until a removal moves the last entry
// into the gap.

#include <cstdint>
#include <source_location>

struct RouteNodeList {
    static constexpr int32_t kCapacity = 64;

    int32_t count = 0;
    int32_t route[kCapacity] = {};
    float fraction[kCapacity] = {};
    float extra[kCapacity] = {};

    void Clear() { count = 0; }
    // A 65th entry is a failed check.
    void Append(int32_t r, float f, float e, std::source_location loc = std::source_location::current());
    bool Contains(int32_t r) const;
    // The first entry of the route; nothing when it is absent.
    void Remove(int32_t r);
    // The route whose cost is smallest, the first of equal costs, with its fraction and extra
    // value; -1 when no cost is below the float maximum.
    int32_t FindCheapest(const float* costs, float* outFraction, float* outExtra) const;
};
