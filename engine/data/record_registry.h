#pragma once

// The engine's record registry: data records filed by record type, walked in filing order.
// A record's first 64-bit word is its id.

#include <cstdint>

// The kind key the registry hands its visitors for the records it walks.
constexpr uint64_t kRegistryRecordKind = 0x57092dfc2569c7c3;

using RecordVisitor = void (*)(uint64_t kindKey, const void* record, void* context);

namespace RecordRegistry {
void Register(uint64_t type, const void* record);
void Reset();
int32_t Count(uint64_t type);
// Record index of the type in filing order, or null.
const void* GetAt(uint64_t type, int32_t index);
// The record of the type whose id is `id`, or null.
const void* FindById(uint64_t type, uint64_t id);
// The type of the records a message may spawn from.
constexpr uint64_t kSpawnableRecordType = 0x9f2e6c1d5a4b3870;
// out := the record whose id is `id`: among the spawnable records with `spawnable`, else among
// every other type in type order; null when none has it. Returns out's value.
const void* Find(const void** out, uint64_t id, bool spawnable);
}  // namespace RecordRegistry

void ForEachRecordOfType(uint64_t type, RecordVisitor visitor, void* context);
