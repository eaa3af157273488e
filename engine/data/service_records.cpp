/*
 * Answers keyed record lookups for the data service from one shared id registry, and fills the
 * small references that point to linked objects.
 */
#include "engine/data/service_records.h"

#include "engine/world/id_registry.h"

namespace {

IdRegistry<const ServiceRecord>& TheRecords() {
    static IdRegistry<const ServiceRecord> records;
    return records;
}

}  // namespace

void RefHandle::Init(RefHandle* handle, const void* object) {
    handle->object = object;
    handle->word = object != nullptr ? 1 : 0;
}

const ServiceRecord* FindServiceRecord(int32_t serviceId, uint64_t key, int32_t) {
    if (serviceId != kDataServiceId) return nullptr;
    return TheRecords().Find(key);
}

namespace ServiceRecords {

void Register(uint64_t key, const ServiceRecord* record) {
    TheRecords().Register(key, record);
}

void Unregister(uint64_t key) {
    // The registry's Unregister takes the record along with the key, so the record filed now is
    // looked up first.
    TheRecords().Unregister(key, TheRecords().Find(key));
}

void Reset() {
    TheRecords().Clear();
}

}  // namespace ServiceRecords
