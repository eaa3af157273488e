#pragma once

// Service 15's notice of navigation objects that go away: callbacks told with the object, so
// whoever refers to it can drop the reference.

#include <cstdint>

using NavObjectRemovedCallback = void (*)(void* object);

namespace NavigationObjects {

constexpr int32_t kCapacity = 8;

// Registers once: a callback already registered is not added again. False when full.
bool RegisterRemovalCallback(NavObjectRemovedCallback callback);
// Tells every registered callback that `object` is gone.
void NotifyRemoved(void* object);
void Reset();

}  // namespace NavigationObjects
