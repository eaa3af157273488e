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
    uint64_t tag = 0;  // the kind of place the marker marks, which marker queries select by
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
    static int32_t Count(const MarkerRegistry* registry) { return registry->count_; }
    static MarkerObject* At(const MarkerRegistry* registry, int32_t index) {
        return registry->markers_[index];
    }

private:
    MarkerObject* markers_[kCapacity] = {};
    int32_t count_ = 0;
};

// The data service's markers.
MarkerRegistry* GetMarkerRegistry();

// The markers of one tag, in the order they were registered: each entry's first word is the
// marker's key.
struct MarkerQuery {
    struct Entry {
        uint64_t key;
    };
    Entry entries[MarkerRegistry::kCapacity];
    int32_t count = 0;
    uint8_t ready = 0;

    // Over the data service's markers.
    static void Init(MarkerQuery* query, uint64_t tag);
    static bool IsReady(const MarkerQuery* query) { return query->ready != 0; }
    static int32_t Count(const MarkerQuery* query) { return query->count; }
    static const Entry* GetEntry(const MarkerQuery* query, int32_t index) { return &query->entries[index]; }
};
