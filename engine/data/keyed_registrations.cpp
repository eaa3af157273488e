/*
 * Holds registrations in two lists under one lock: Register appends to the pending list, Commit
 * moves all of it to the end of the committed list, and only the committed list answers
 * IsRegistered. Entities are compared by address and not read here, so Forget must run before an
 * entity's memory is reused, or a new entity at that address would match the old registrations.
 */
#include "engine/data/keyed_registrations.h"

#include <mutex>
#include <vector>

namespace {

struct Registration {
    uint64_t key;
    const WorldEntity* entity;
};

struct Registrations {
    std::mutex mutex;
    std::vector<Registration> pending;
    std::vector<Registration> committed;
};

Registrations& All() {
    static Registrations* const registrations = new Registrations;
    return *registrations;
}

void EraseEntity(std::vector<Registration>* list, const WorldEntity* entity) {
    std::erase_if(*list, [entity](const Registration& r) { return r.entity == entity; });
}

}  // namespace

namespace KeyedRegistrations {

// Duplicates are kept: a pair registered twice adds two to CommittedCount once committed, and
// Forget drops both.
void Register(uint64_t key, const WorldEntity* entity) {
    const std::lock_guard guard(All().mutex);
    All().pending.push_back({key, entity});
}

void Commit(std::source_location /*loc*/) {
    const std::lock_guard guard(All().mutex);
    All().committed.insert(All().committed.end(), All().pending.begin(), All().pending.end());
    All().pending.clear();
}

bool IsRegistered(uint64_t key, const WorldEntity* entity) {
    const std::lock_guard guard(All().mutex);
    for (const Registration& r : All().committed) {
        if (r.key == key && r.entity == entity) return true;
    }
    return false;
}

void Forget(const WorldEntity* entity) {
    const std::lock_guard guard(All().mutex);
    EraseEntity(&All().pending, entity);
    EraseEntity(&All().committed, entity);
}

int32_t CommittedCount() {
    const std::lock_guard guard(All().mutex);
    return static_cast<int32_t>(All().committed.size());
}

void Reset() {
    const std::lock_guard guard(All().mutex);
    All().pending.clear();
    All().committed.clear();
}

}  // namespace KeyedRegistrations
