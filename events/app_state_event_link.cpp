// The event service's answers to service 0: its kind table as the pair table names are related
// through, and its table of registered objects. Registered before main.

#include "entities/appstate/app_state_links.h"
#include "events/definition_scopes.h"
#include "events/keyed_registries.h"
#include "events/registered_object_table.h"

namespace {

// A pair's first key is the kind table's member key, its second the group key.
bool HasPairKey(uint64_t key, bool first, bool second) {
    return KindTable::Lists(key, first, second);
}

bool FindRegistered(uint64_t key, uint64_t* value, void** data) {
    const RegisteredObjectEntry* entry = RegisteredObjectTable::Find(key);
    if (entry == nullptr) return false;
    *value = entry->value;
    *data = entry->object->data;
    return true;
}

[[maybe_unused]] const bool g_pairTable = SetPairTableLinks({&HasPairKey, &AreKeysRelated});
[[maybe_unused]] const bool g_registered = SetRegisteredObjectFinder(&FindRegistered);

}  // namespace
