#include "knowledge/coordinator_suspension.h"

#include <map>
#include <mutex>

namespace {

// Members tick on the frame's workers, so the notices are kept under a lock.
std::mutex g_lock;
std::map<const ActorCoordinator*, int32_t> g_notices;

}  // namespace

void NoteMemberSuspended(ActorCoordinator* coordinator, const WorldEntity* /*member*/, int32_t /*index*/) {
    std::lock_guard lock(g_lock);
    ++g_notices[coordinator];
}

int32_t CountSuspensionNotices(const ActorCoordinator* coordinator) {
    std::lock_guard lock(g_lock);
    const auto found = g_notices.find(coordinator);
    return found != g_notices.end() ? found->second : 0;
}

void ForgetSuspensionNotices(const ActorCoordinator* coordinator) {
    std::lock_guard lock(g_lock);
    g_notices.erase(coordinator);
}
