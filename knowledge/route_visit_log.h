#pragma once

// When a leader last came by each point of a route it led a follower along: two records, each
// keyed by the leader's, the follower's and the route's ids, with a visit time per point. The
// world's log is the one guides read.

#include <cstdint>

#include "engine/core/game_time.h"

struct RouteVisitLog {
    static constexpr int32_t kPointCount = 257;
    static constexpr int32_t kRecordCount = 2;

    struct Record {
        uint64_t leaderId;
        uint64_t followerId;
        uint64_t routeId;
        GameTime lastUse;
        GameTime visits[kPointCount];
    };
    Record records[kRecordCount];
    uint8_t used[kRecordCount];

    // The world's log.
    static RouteVisitLog* Get();
    // Every record dropped.
    static void Reset(RouteVisitLog* log);
    // The point's last visit time; never without a matching record or for an index outside it.
    static GameTime* GetVisitTime(const RouteVisitLog* log, GameTime* out, uint64_t leaderId,
                                  uint64_t followerId, uint64_t routeId, int32_t index);
    // now minus that time (now minus never without a visit).
    static GameTime* TimeSinceVisit(const RouteVisitLog* log, GameTime* out, GameTime now, uint64_t leaderId,
                                    uint64_t followerId, uint64_t routeId, int32_t index);
    // Stamps the point's visit, taking the record of the three ids, or the one used longest
    // ago (its visits cleared) when none matches. An index outside the record is ignored.
    static void RecordVisit(RouteVisitLog* log, uint64_t leaderId, uint64_t followerId, uint64_t routeId,
                            int32_t index, GameTime time);
};
