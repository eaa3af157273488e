#pragma once

// A byte looked up by key across a source's property records, where records of higher
// priority override lower ones.

#include <cstdint>

// One property record as the enumeration hands it out.
struct PropertyRecordView {
    uint64_t key;
    uint8_t value;
    uint16_t priority;
};

using PropertyRecordVisit = void (*)(void* context, const PropertyRecordView* record);

// A source of property records: its enumeration calls visit once per record, in order.
struct PropertyRecordSource {
    void (*enumerate)(const PropertyRecordSource* source, PropertyRecordVisit visit, void* context);
    const void* data;
};

// The value of the record holding `key` with the strictly highest priority (the first
// visited among equals), or `fallback` when no record holds it or there is no source.
uint8_t LookupPrioritisedByte(const PropertyRecordSource* source, uint64_t key, uint8_t fallback);
