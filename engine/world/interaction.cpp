/*
 * Answers questions about an interaction record from its point id, and finds that point's position
 * in one process-wide table. Place fills the table and Reset empties it, so a record can be valid
 * and still have no position. One mutex covers every use of the table.
 */
#include "engine/world/interaction.h"

#include <mutex>
#include <unordered_map>

void InteractionRecord::Init(InteractionRecord* record) {
    *record = InteractionRecord{};
}

bool InteractionRecord::IsValid(const InteractionRecord* record) {
    return record->pointId != kNoPoint;
}

bool InteractionRecord::Equals(const InteractionRecord* a, const InteractionRecord* b) {
    return a->pointId == b->pointId;
}

uint8_t InteractionRecord::GetType(const InteractionRecord* record) {
    return record->type;
}

namespace {
std::mutex g_pointLock;
std::unordered_map<uint16_t, Vec4> g_points;
}  // namespace

bool InteractionRecord::GetPoint(const InteractionRecord* record, Vec4* out) {
    // The null test must come first, because IsValid reads the record.
    if (record == nullptr || !IsValid(record)) return false;
    const std::lock_guard<std::mutex> hold(g_pointLock);
    const auto found = g_points.find(record->pointId);
    if (found == g_points.end()) return false;
    *out = found->second;
    // Written only on success, so a failed lookup leaves *out as it was.
    return true;
}

namespace InteractionPoints {

void Place(uint16_t pointId, const Vec4& position) {
    const std::lock_guard<std::mutex> hold(g_pointLock);
    g_points[pointId] = position;
}

void Reset() {
    const std::lock_guard<std::mutex> hold(g_pointLock);
    g_points.clear();
}

}  // namespace InteractionPoints
