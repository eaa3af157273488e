/*
 * Copies service 2's named values into a record while the service reports its mode, and writes
 * them back afterwards. PairedValueStep drives both directions, and hasSaved carries the state
 * between steps: a save sets it and a restore clears it, so a saved copy is written back once.
 */
#include "gameplay/paired_value_step.h"

#include <algorithm>

#include "engine/core/services.h"
#include "engine/core/startable_service.h"

namespace {

constexpr int32_t kService2Id = 2;
PairedValueRecord g_record = {};

int32_t UsedNames(const PairedValueRecord* record) {
    return std::clamp(record->count, 0, PairedValueRecord::kCapacity);
}

void SaveValues(PairedValueRecord* record, EngineStartableService* service) {
    for (int32_t i = 0; i < UsedNames(record); ++i) {
        // A name the service lacks leaves the earlier saved value in its slot.
        if (const int32_t* value = FindService2Value(service, record->nameHashes[i]))
            record->saved[i] = *value;
    }
    record->hasSaved = 1;
}

void RestoreValues(PairedValueRecord* record, EngineStartableService* service) {
    for (int32_t i = 0; i < UsedNames(record); ++i) {
        if (int32_t* value = FindService2Value(service, record->nameHashes[i])) *value = record->saved[i];
    }
    record->hasSaved = 0;
}

}  // namespace

PairedValueRecord* GetPairedValueRecord() {
    return &g_record;
}

int32_t* FindService2Value(EngineStartableService* service, uint64_t nameHash) {
    // Clamped so that a count out of range cannot lead past the array.
    const int32_t count =
        std::clamp(service->namedValueCount, 0, EngineStartableService::kNamedValueCapacity);
    for (int32_t i = 0; i < count; ++i) {
        if (service->namedValues[i].nameHash == nameHash) return &service->namedValues[i].value;
    }
    return nullptr;
}

void PairedValueStep(PairedValueRecord* record) {
    if (record->enable == 0) return;
    auto* service = ServiceLocator::GetAs<EngineStartableService>(kService2Id);
    if (service == nullptr) return;
    // The save repeats on each step of the mode, so the last copy wins, and returning here keeps a
    // restore out of the same step.
    if (service->modeReported) return SaveValues(record, service);
    if (record->hasSaved != 0 && service->restoreAllowed) RestoreValues(record, service);
}
