/*
 * Files hit counts per carrier in a fixed array and keeps the latest down with a running count. Of
 * finds or files a record, NoteHit updates it, and Read copies it out. Each of these takes the
 * same mutex, so a copy never shows half an update.
 */
#include "engine/actors/carrier_hit_record.h"

#include <mutex>

namespace {

std::mutex g_lock;
CarrierHitRecord g_records[CarrierHitRecord::kFiledCapacity];
CarrierHitRecord::Down g_lastDown;

}  // namespace

CarrierHitRecord* CarrierHitRecord::Of(const WorldEntity* carrier, bool create) {
    if (carrier == nullptr) return nullptr;
    const EntityHandle handle = carrier->GetHandle();
    const std::lock_guard<std::mutex> hold(g_lock);
    // The first free record is only remembered while the scan goes on, because the carrier's own
    // record may lie further along. Taking it at once could file the carrier twice.
    CarrierHitRecord* free = nullptr;
    for (CarrierHitRecord& record : g_records) {
        if (record.carrier == handle) return &record;
        // A record is free when its handle resolves to nothing, so the record of a carrier that is
        // gone can be reused.
        if (free == nullptr && record.carrier.Resolve() == nullptr) free = &record;
    }
    if (!create || free == nullptr) return nullptr;
    *free = CarrierHitRecord{};
    free->carrier = handle;
    return free;
}

void CarrierHitRecord::NoteHit(CarrierHitRecord* record, const WorldEntity* victim) {
    if (record == nullptr) return;
    const std::lock_guard<std::mutex> hold(g_lock);
    ++record->hits;
    record->lastVictim = victim != nullptr ? victim->GetHandle() : EntityHandle{};
}

void CarrierHitRecord::NoteDown(const Vec4& carrierPosition, const WorldEntity* victim, uint64_t cause,
                                int32_t, int32_t, bool, bool counts) {
    const std::lock_guard<std::mutex> hold(g_lock);
    // The count is read first because the assignment below replaces the whole struct.
    const uint32_t count = g_lastDown.count + 1;
    g_lastDown =
        Down{carrierPosition, victim != nullptr ? victim->GetHandle() : EntityHandle{}, cause, counts, count};
}

CarrierHitRecord CarrierHitRecord::Read(const CarrierHitRecord* record) {
    if (record == nullptr) return CarrierHitRecord{};
    const std::lock_guard<std::mutex> hold(g_lock);
    return *record;
}

CarrierHitRecord::Down CarrierHitRecord::LastDown() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_lastDown;
}

void CarrierHitRecord::Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (CarrierHitRecord& record : g_records) record = CarrierHitRecord{};
    g_lastDown = Down{};
}
