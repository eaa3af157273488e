/*
 * Maps body parts to owner handles in one locked table, handing handles out by value so that no
 * reference outlives the lock.
 */
#include "engine/spatial/part_owners.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Owners {
    std::mutex lock;
    std::unordered_map<const BodyPart*, EntityHandle> owners;
};

Owners& GetOwners() {
    static Owners owners;
    return owners;
}

}  // namespace

namespace PartOwners {

void Set(const BodyPart* part, const EntityHandle& owner) {
    if (part == nullptr) return;
    Owners& table = GetOwners();
    const std::lock_guard hold(table.lock);
    // An unset owner removes the entry instead of storing it, so Get answers the same as for a
    // part that was never set.
    if (!owner.IsSet()) {
        table.owners.erase(part);
        return;
    }
    table.owners[part] = owner;
}

EntityHandle Get(const BodyPart* part) {
    if (part == nullptr) return EntityHandle{};
    Owners& table = GetOwners();
    const std::lock_guard hold(table.lock);
    const auto found = table.owners.find(part);
    return found != table.owners.end() ? found->second : EntityHandle{};
}

void Reset() {
    Owners& table = GetOwners();
    const std::lock_guard hold(table.lock);
    table.owners.clear();
}

}  // namespace PartOwners
