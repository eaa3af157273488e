#pragma once

// The engine's catalogue of id-carrying records: a count and an array of record pointers, each
// record carrying one 64-bit id (0 for none). Code that owns such records files them here; the
// catalogue does not own them.

#include <cstdint>

struct CatalogRecord {
    uint64_t id;
};

struct RecordCatalog {
    static constexpr int32_t kCapacity = 256;
    int32_t count;
    const CatalogRecord* const* records;

    // The one catalogue; never null.
    static const RecordCatalog* Get();
    // Files a record (null entries are kept, as the catalogue's readers skip them); false when
    // the catalogue is full.
    static bool Add(const CatalogRecord* record);
    static void Reset();
};
