#include "entities/base/world_walk_hook.h"

#include <atomic>

namespace {
std::atomic<WorldPoolWalker> g_walker{nullptr};
}  // namespace

bool SetWorldPoolWalker(WorldPoolWalker walker) {
    g_walker.store(walker);
    return true;
}

WorldPoolWalker GetWorldPoolWalker() {
    return g_walker.load();
}

uint32_t WalkWorldPool(WorldEntityVisit visit, void* context) {
    const WorldPoolWalker walker = g_walker.load();
    return walker != nullptr ? walker(visit, context) : 0;
}
