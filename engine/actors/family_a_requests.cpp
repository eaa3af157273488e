/*
 * Starts request sub-records and holds the process-wide engine flag, which is on until set
 * otherwise.
 */
#include "engine/actors/family_a_requests.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<bool> g_engineFlag{true};
constexpr uint32_t kLiveRecord = 1;

}  // namespace

void FamilyARequests::InitSubRecord(uint8_t* record) {
    std::memset(record, 0, kSubRecordBytes);
    // Copying bytes puts no alignment demand on `record`.
    std::memcpy(record, &kLiveRecord, sizeof(kLiveRecord));
}

bool FamilyARequests::QueryEngineFlag() {
    return g_engineFlag.load(std::memory_order_relaxed);
}

void FamilyARequests::SetEngineFlag(bool on) {
    g_engineFlag.store(on, std::memory_order_relaxed);
}
