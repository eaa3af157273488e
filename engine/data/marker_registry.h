#pragma once

// Markers the level places: each has a key, a transform and a few keyed properties. The data
// service keeps them; modules find a marker by key and read its properties.

#include <cstdint>

#include "engine/world/transform.h"

struct MarkerObject {
    static constexpr int32_t kPropertyCapacity = 8;
    struct Property {
        uint64_t key;
        uint64_t value;
    };

    uint64_t key = 0;
    Transform transform{};
    Property properties[kPropertyCapacity] = {};
    int32_t propertyCount = 0;

    static const Transform* GetTransform(const MarkerObject* marker) { return &marker->transform; }
    // False when the marker has no such property (out is then untouched) or no more room.
    static bool FindProperty(const MarkerObject* marker, uint64_t key, uint64_t* out);
    static bool SetProperty(MarkerObject* marker, uint64_t key, uint64_t value);
};

class MarkerRegistry {
public:
    static constexpr int32_t kCapacity = 256;

    // False for key 0, a key already held or a full registry; the marker stays the caller's.
    static bool Register(MarkerRegistry* registry, MarkerObject* marker);
    // The marker with the key, or null.
    static MarkerObject* Find(const MarkerRegistry* registry, uint64_t key);
    static void Reset(MarkerRegistry* registry) { registry->count_ = 0; }

private:
    MarkerObject* markers_[kCapacity] = {};
    int32_t count_ = 0;
};

// The data service's markers.
MarkerRegistry* GetMarkerRegistry();
