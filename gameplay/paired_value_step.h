#pragma once

// Values kept in pairs with service 2: while service 2 reports its mode the record takes a copy
// of service 2's named values; once the mode is over the copy is written back when service 2
// allows it.

#include <cstdint>

struct EngineStartableService;

struct PairedValueRecord {
    static constexpr int32_t kCapacity = 8;

    uint8_t enable;
    uint8_t hasSaved;
    int32_t count;  // names in use, at most kCapacity
    uint64_t nameHashes[kCapacity];
    int32_t saved[kCapacity];
};

// Service 2's value under the name, or null when it has none.
int32_t* FindService2Value(EngineStartableService* service, uint64_t nameHash);

// The record phase 1 steps each frame.
PairedValueRecord* GetPairedValueRecord();

// Phase 1's per-frame step. Names service 2 does not hold are skipped both ways.
void PairedValueStep(PairedValueRecord* record);
