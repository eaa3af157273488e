#pragma once

// A record the data service (service 6) holds under a name that stands for an entity: the
// record's property tree and the entity's handle. Such records carry kFirstWord as their
// first word, which tells them from the service's other records.

#include <cstdint>

#include "engine/data/data_loader.h"
#include "engine/data/service_records.h"
#include "engine/world/entity.h"

struct NamedEntityRecord {
    static constexpr uint64_t kFirstWord = 0x4e616d6564456e74;

    const PropertyTree* properties = nullptr;
    EntityHandle entity;

    // The record filed under `name`, or null when none is, or the one filed there is another
    // kind of record.
    static const NamedEntityRecord* Find(uint64_t name) {
        const ServiceRecord* record = FindServiceRecord(kDataServiceId, name, 0);
        if (record == nullptr || record->firstWord != kFirstWord) return nullptr;
        return static_cast<const NamedEntityRecord*>(record->linkedObject);
    }
};
