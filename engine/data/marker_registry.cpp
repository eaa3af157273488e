#include "engine/data/marker_registry.h"

bool MarkerObject::FindProperty(const MarkerObject* marker, uint64_t key, uint64_t* out) {
    for (int32_t i = 0; i < marker->propertyCount; ++i) {
        if (marker->properties[i].key != key) continue;
        *out = marker->properties[i].value;
        return true;
    }
    return false;
}

bool MarkerObject::SetProperty(MarkerObject* marker, uint64_t key, uint64_t value) {
    for (int32_t i = 0; i < marker->propertyCount; ++i) {
        if (marker->properties[i].key != key) continue;
        marker->properties[i].value = value;
        return true;
    }
    if (marker->propertyCount >= kPropertyCapacity) return false;
    marker->properties[marker->propertyCount++] = Property{key, value};
    return true;
}

bool MarkerRegistry::Register(MarkerRegistry* registry, MarkerObject* marker) {
    if (marker == nullptr || marker->key == 0 || Find(registry, marker->key) != nullptr ||
        registry->count_ >= kCapacity)
        return false;
    registry->markers_[registry->count_++] = marker;
    return true;
}

MarkerObject* MarkerRegistry::Find(const MarkerRegistry* registry, uint64_t key) {
    for (int32_t i = 0; i < registry->count_; ++i)
        if (registry->markers_[i]->key == key) return registry->markers_[i];
    return nullptr;
}

MarkerRegistry* GetMarkerRegistry() {
    static MarkerRegistry registry;
    return &registry;
}

void MarkerQuery::Init(MarkerQuery* query, uint64_t tag) {
    const MarkerRegistry* registry = GetMarkerRegistry();
    query->count = 0;
    for (int32_t i = 0; i < MarkerRegistry::Count(registry); ++i) {
        const MarkerObject* marker = MarkerRegistry::At(registry, i);
        if (marker->tag == tag) query->entries[query->count++] = Entry{marker->key};
    }
    query->ready = 1;
}
