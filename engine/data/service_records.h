#pragma once

// Records the data service (service 6) holds under 64-bit keys: each begins with its first
// word and may link an object. Gameplay keeps references to them: the record and a 16-byte
// reference to its linked object.

#include <cstdint>

struct ServiceRecord {
    uint64_t firstWord;
    const void* linkedObject;
};

// A reference to an object of the data service; empty for null.
struct RefHandle {
    const void* object;
    uint64_t word;  // 1 while the reference holds an object

    static void Init(RefHandle* handle, const void* object);
};

// The first word a reference takes when its key names no record.
constexpr uint64_t kDefaultServiceRecordWord = 0;
constexpr int32_t kDataServiceId = 6;

// The record of `key` in service `serviceId` (only the data service holds records), or null.
const ServiceRecord* FindServiceRecord(int32_t serviceId, uint64_t key, int32_t flags);

namespace ServiceRecords {
// Files the record under the key (replacing what was there); the record outlives its filing.
void Register(uint64_t key, const ServiceRecord* record);
void Unregister(uint64_t key);
void Reset();
}  // namespace ServiceRecords
