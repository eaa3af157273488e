/*
 * Hands out one grant per contact kind and tells a current grant from a stale one by a generation
 * number. A holder calls Request, checks with Validate while it keeps the contact, and ends with
 * Release; Revoke ends the grant from the other side. A separate table maps entities to
 * registries. Its mutex guards only that map, so calls on one registry must not overlap between
 * threads.
 */
#include "engine/interaction/contact_registry.h"

#include <mutex>
#include <unordered_map>

// Request does not look at this flag, so a grant can be given while it is set.
uint8_t g_engineReachVeto = 0;

namespace {

struct RegistryTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, ContactRegistry*> registries;
};
// Never destroyed: entities that end during the program's exit still forget their registry.
RegistryTable& Table() {
    static RegistryTable* const table = new RegistryTable;
    return *table;
}

bool InRange(int32_t kind) {
    return kind >= 0 && kind < ContactRegistry::kKinds;
}

}  // namespace

ContactGrant ContactRegistry::Request(ContactRegistry* registry, int32_t kind, uint64_t requesterKey) {
    ContactGrant grant;
    // The range check has to precede the array access. A refusal returns the default grant, whose
    // index of -1 later fails Validate.
    if (registry == nullptr || !InRange(kind) || registry->entries[kind].held != 0) return grant;
    Entry& entry = registry->entries[kind];
    entry.held = 1;
    entry.requester = requesterKey;
    // A new number per grant makes earlier ones stale. The first grant of kind 2 carries
    // generation 1; a Revoke moves the entry to 2 and the next Request to 3, so the old grant no
    // longer matches although the kind is held again.
    ++entry.generation;
    ++registry->grantsGiven;
    grant.index = kind;
    grant.words[0] = static_cast<uint32_t>(kind);
    grant.words[1] = entry.generation;
    return grant;
}

bool ContactRegistry::Validate(const ContactRegistry* registry, const ContactGrant& grant) {
    if (registry == nullptr || !InRange(grant.index)) return false;
    const Entry& entry = registry->entries[grant.index];
    return entry.held != 0 && entry.generation == grant.words[1];
}

void ContactRegistry::Release(ContactRegistry* registry, const ContactGrant& grant) {
    // Without this check, a late release from a former holder would free the kind under its new
    // one.
    if (!Validate(registry, grant)) return;
    registry->entries[grant.index].held = 0;
}

void ContactRegistry::Revoke(ContactRegistry* registry, int32_t kind) {
    if (registry == nullptr || !InRange(kind)) return;
    registry->entries[kind].held = 0;
    ++registry->entries[kind].generation;
}

bool ContactRegistry::IsHeld(const ContactRegistry* registry, int32_t kind) {
    return registry != nullptr && InRange(kind) && registry->entries[kind].held != 0;
}

namespace Entity {

ContactRegistry* GetContactRegistry(const WorldEntity* entity) {
    const std::lock_guard guard(Table().mutex);
    const auto found = Table().registries.find(entity);
    return found != Table().registries.end() ? found->second : nullptr;
}

// The table stores the pointer without owning it, so the registry has to be unset here, by passing
// null, before it is destroyed.
void SetContactRegistry(const WorldEntity* entity, ContactRegistry* registry) {
    const std::lock_guard guard(Table().mutex);
    if (registry == nullptr) {
        Table().registries.erase(entity);
        return;
    }
    Table().registries[entity] = registry;
}

}  // namespace Entity
