/*
 * Checks limb rigs against a skeleton's bones and keeps running totals of those accepted and
 * refused in one process-wide object. The totals change under its lock; skeletons and bone names
 * are not stored.
 */
#include "engine/bodies/limb_rig_registry.h"

#include "engine/world/world.h"

namespace {

LimbRigRegistry g_registry;

bool HasEveryBone(const Skeleton* skeleton, const uint64_t (&names)[LimbRigRegistry::kListLength]) {
    for (const uint64_t name : names)
        if (Skeleton::FindBone(skeleton, name) < 0) return false;
    return true;
}

}  // namespace

LimbRigRegistry* LimbRigRegistry::Get() {
    return &g_registry;
}

void LimbRigRegistry::Reset() {
    const std::lock_guard hold(g_registry.lock);
    // The fields are cleared one by one because a struct holding a mutex cannot be assigned as a
    // whole.
    g_registry.added = 0;
    g_registry.refused = 0;
    g_registry.chains = 0;
    g_registry.cleared = 1;
}

bool LimbRigRegistry::Add(LimbRigRegistry* registry, const Skeleton* skeleton, int32_t count,
                          const uint64_t (&first)[kListLength], const uint64_t (&second)[kListLength],
                          int32_t /*optionA*/, int32_t /*optionB*/) {
    // The null test comes first, so no bone is looked up without a skeleton. The search runs
    // before locking, which keeps the lock short.
    const bool complete =
        skeleton != nullptr && HasEveryBone(skeleton, first) && HasEveryBone(skeleton, second);
    const std::lock_guard hold(registry->lock);
    if (!complete) {
        ++registry->refused;
        return false;
    }
    ++registry->added;
    // A negative count adds no chains, though the rig still counts as added.
    registry->chains += static_cast<uint64_t>(count > 0 ? count : 0);
    return true;
}

// The answer comes from the skeleton alone and does not tell whether a rig was added for it.
bool LimbRigRegistry::IsPresent(const LimbRigRegistry* /*registry*/, const Skeleton* skeleton) {
    return skeleton != nullptr;
}

bool LimbRigRegistry::Validates(const LimbRigRegistry* /*registry*/, const Skeleton* skeleton) {
    return skeleton != nullptr && skeleton->boneCount > 0;
}
