#pragma once

// The engine's bus object: named entries given small ids, and values set per id.

#include <cstdint>

struct EngineBusEntry {
    char name[32];
    int32_t id;
    float value;
    float pair[2];
    bool hasValue;
    bool hasPair;
};
namespace EngineBus {
// Gives the named entry the id, adding the entry when the name is new.
void SetEntryId(const char* name, int32_t id);
// Values go to the entry with that id; an id no entry has takes nothing.
void SetFloat(int32_t id, float value);
void SetPair(int32_t id, float first, float second);
const EngineBusEntry* FindById(int32_t id);
const EngineBusEntry* FindByName(const char* name);
void ResetForTests();
}  // namespace EngineBus
