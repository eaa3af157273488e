#pragma once

// Process-wide values of the smaller gameplay units that other subsystems read.

#include <cstdint>

// The early set-up made by the application main, before the heaps and services exist.
void EarlyGameplaySetUp();
bool IsEarlyGameplaySetUpDone();

// The game's list of definition keys; null until the definitions are loaded.
struct DefinitionKeyList {
    const uint64_t* keys;
    int32_t count;
};
DefinitionKeyList* GetDefinitionKeyList();
void SetDefinitionKeyList(DefinitionKeyList* list);

// A global record (zero at start-up) whose state byte a platform unit also reads.
struct GlobalStateRecord {
    uint8_t stateByte;
    uint8_t reserved[7];
};
GlobalStateRecord* GetGlobalStateRecord();
uint8_t GetGlobalStateByte();

void ResetGameplayGlobals();
