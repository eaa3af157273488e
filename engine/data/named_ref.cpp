/*
 * Keeps just the id and group and looks the record up by id on each Get, so the answer follows
 * what is registered at that moment.
 */
#include "engine/data/named_ref.h"

#include "engine/world/world.h"

void NamedRef::Init(NamedRef* ref, uint64_t id, uint64_t group) {
    ref->id = id;
    ref->group = group;
}

NamedRef NamedRef::InitFromId(uint64_t id) {
    return NamedRef{id, 0};
}

void NamedRef::Assign(NamedRef* destination, const NamedRef& source) {
    *destination = source;
}

const void* NamedRef::Get(const NamedRef* ref) {
    if (ref == nullptr || ref->id == 0) return nullptr;
    return NameRegistry::Get(ref->id);
}

bool NamedRef::IsSet(const NamedRef* ref) {
    return Get(ref) != nullptr;
}
