/*
 * Copies the pending filter flags to the committed ones and counts it.
 */
#include "engine/world/physics_proxy.h"

void PhysicsProxy::CommitCollisionFilter(PhysicsProxy* proxy, int32_t /*mode*/, float /*delay*/) {
    proxy->committedFlags = proxy->filterFlags;
    ++proxy->commits;
}
