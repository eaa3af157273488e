#pragma once

// A place the data service (service 6) holds under a name: the object its record links, with
// the transform a character takes to approach it.

#include <cstdint>

#include "engine/data/service_records.h"
#include "engine/world/transform.h"

struct NamedPlace {
    Transform approach;

    // The place filed under `name`, or null when the data service holds no record there or the
    // record links no object.
    static const NamedPlace* Find(uint64_t name) {
        const ServiceRecord* record = FindServiceRecord(kDataServiceId, name, 0);
        return record != nullptr ? static_cast<const NamedPlace*>(record->linkedObject) : nullptr;
    }
};
