/*
 * Remembers visit times in one static log, found by a linear search over the three ids.
 * RecordVisit fills it, and both readers go through the same search, so a miss reads as
 * kNeverTime. Nothing here locks, so callers must keep a write from overlapping other calls.
 */
#include "knowledge/route_visit_log.h"

namespace {

const RouteVisitLog::Record* Find(const RouteVisitLog* log, uint64_t leaderId, uint64_t followerId,
                                  uint64_t routeId) {
    for (int32_t i = 0; i < RouteVisitLog::kRecordCount; ++i) {
        const RouteVisitLog::Record& record = log->records[i];
        // The used flag has to be tested along with the ids, because Reset clears only the flags
        // and leaves old ids and times behind.
        if (log->used[i] != 0 && record.leaderId == leaderId && record.followerId == followerId &&
            record.routeId == routeId) {
            return &record;
        }
    }
    return nullptr;
}

}  // namespace

RouteVisitLog* RouteVisitLog::Get() {
    static RouteVisitLog log{};
    return &log;
}

void RouteVisitLog::Reset(RouteVisitLog* log) {
    for (uint8_t& used : log->used) used = 0;
}

GameTime* RouteVisitLog::GetVisitTime(const RouteVisitLog* log, GameTime* out, uint64_t leaderId,
                                      uint64_t followerId, uint64_t routeId, int32_t index) {
    const Record* record = Find(log, leaderId, followerId, routeId);
    *out = record != nullptr && index >= 0 && index < kPointCount ? record->visits[index] : kNeverTime;
    return out;
}

GameTime* RouteVisitLog::TimeSinceVisit(const RouteVisitLog* log, GameTime* out, GameTime now,
                                        uint64_t leaderId, uint64_t followerId, uint64_t routeId,
                                        int32_t index) {
    GameTime visit = kNeverTime;
    GetVisitTime(log, &visit, leaderId, followerId, routeId, index);
    *out = now - visit;
    return out;
}

void RouteVisitLog::RecordVisit(RouteVisitLog* log, uint64_t leaderId, uint64_t followerId, uint64_t routeId,
                                int32_t index, GameTime time) {
    if (index < 0 || index >= kPointCount) return;
    auto* record = const_cast<Record*>(Find(log, leaderId, followerId, routeId));
    if (record == nullptr) {
        // A free record wins at once; otherwise the smallest lastUse does, the lower index on a
        // tie. With lastUse 50 and 30, record 1 is taken over.
        int32_t pick = 0;
        for (int32_t i = 0; i < kRecordCount; ++i) {
            if (log->used[i] == 0) {
                pick = i;
                break;
            }
            if (log->records[i].lastUse < log->records[pick].lastUse) pick = i;
        }
        record = &log->records[pick];
        log->used[pick] = 1;
        record->leaderId = leaderId;
        record->followerId = followerId;
        record->routeId = routeId;
        // The times belong to the previous ids and would otherwise read as visits on the new
        // route.
        for (GameTime& visit : record->visits) visit = kNeverTime;
    }
    record->visits[index] = time;
    record->lastUse = time;
}
