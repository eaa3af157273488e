/*
 * Hands registration, removal notices and reset to one file-local list with room for kCapacity
 * callbacks, so all callers share the same set.
 */
#include "engine/navigation/navigation_objects.h"

#include "engine/core/callback_list.h"

namespace {

CallbackList<NavObjectRemovedCallback, NavigationObjects::kCapacity> g_callbacks;

}  // namespace

bool NavigationObjects::RegisterRemovalCallback(NavObjectRemovedCallback callback) {
    return g_callbacks.Register(callback);
}

void NavigationObjects::NotifyRemoved(void* object) {
    g_callbacks.Notify(object);
}

void NavigationObjects::Reset() {
    g_callbacks.Reset();
}
