#pragma once

// Nav location objects that service 15 makes on request: a position fixed to the navigation layer,
// known through a handle that goes stale when the location is destroyed. A location may be
// replaced by another (its replaced bit is set and it names the successor).

#include <cstdint>

#include "engine/world/transform.h"

struct NavLocationObject {
    static constexpr uint8_t kReplaced = 0x20;

    uint64_t id = 0;
    Vec4 position{};
    uint8_t flags = 0;
    NavLocationObject* replacement = nullptr;

    // The successor of a replaced location, else null.
    static NavLocationObject* GetReplacement(const NavLocationObject* location);
};

struct NavLocationHandle {
    uint64_t value = 0;  // 0 is the empty handle

    // The handle of `location`; the empty handle for null.
    static NavLocationHandle Make(const NavLocationObject* location);
    // The live location, or null for the empty handle and a destroyed location.
    static NavLocationObject* Resolve(NavLocationHandle handle);
};

inline bool operator==(const NavLocationHandle& a, const NavLocationHandle& b) {
    return a.value == b.value;
}

// What a caller asks service 15 for: a place, its search extents, the layer record, the layer
// mask and mode, and a hint position (the no-position vector for none).
struct NavLocationRequest {
    Vec4 position;
    float radius;
    float height;
    const void* layer;
    int32_t mask;
    int32_t mode;
    Vec4 hint;
};

namespace NavLocationService {

// The most locations that live at once.
constexpr int32_t kCapacity = 8192;

// A new location at the request's position; null when every slot is taken.
NavLocationObject* Create(const NavLocationRequest& request);
// Frees the location; its handles go stale. Null is ignored.
void Destroy(NavLocationObject* location);
// Marks `location` replaced by `successor`.
void Replace(NavLocationObject* location, NavLocationObject* successor);
int32_t LiveCount();
// Destroys every location.
void Reset();

}  // namespace NavLocationService
