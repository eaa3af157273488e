/*
 * Decides whether a held report is still news and keeps the times around it. Adopt stores a
 * report, Stamp raises the acknowledged floor, and IsActive compares the report's stamp with the
 * later of that floor and the linked entity's team stamp, which lives in the owner table. Init has
 * to come first, since the other functions read the fields it sets. Search and timer arithmetic
 * uses the linked entity's now, while the mode expiry uses the entity clock.
 */
#include "navigation/timed_status.h"

#include "engine/world/entity_now.h"
#include "gameplay/trails/owner_table.h"

namespace {

GameTime Later(GameTime a, GameTime b) {
    return a > b ? a : b;
}

}  // namespace

TimedStatusRecord* TimedStatusRecord::Init(TimedStatusRecord* record) {
    *record = TimedStatusRecord{};
    return record;
}

void TimedStatus::Init(TimedStatus* status) {
    status->settings = nullptr;
    status->linked.Clear();
    status->flags = 0;
    status->mode = 0;
    status->floorStamp = kNeverTime;
    TimedStatusRecord::Init(&status->current);
    for (TimedStatusRecord& record : status->history) TimedStatusRecord::Init(&record);
    status->endTime = kNeverTime;
    status->extendedSince = 0;
    status->searchDuration = 0;
    status->secondTimer = kNeverTime;
    status->thirdTimer = kNeverTime;
    status->modeExpiry = kNeverTime;
}

void TimedStatus::ResetCurrent(TimedStatus* status) {
    status->floorStamp = kNeverTime;
    TimedStatusRecord::Init(&status->current);
    // Of the flags only the location bit goes; kLinked, the history and the timers keep their
    // values.
    status->flags = static_cast<uint8_t>(status->flags & ~kHasLocation);
}

void TimedStatus::Adopt(TimedStatus* status, const TimedStatusRecord& record) {
    status->current = record;
    status->flags |= kLinked;
    // The bit must match the new record, so a report without a valid place also clears the bit
    // left by an earlier one.
    if (LocationRef::IsValid(record.location))
        status->flags |= kHasLocation;
    else
        status->flags = static_cast<uint8_t>(status->flags & ~kHasLocation);
}

bool TimedStatus::IsActive(const TimedStatus* status) {
    const GameTime start = status->current.stamp;
    const WorldEntity* entity = status->linked.Resolve();
    // A sighting passes without the threshold, but only while the entity resolves, because its now
    // measures the span. After the span the comparison below decides, as for other kinds.
    if (status->current.kind == TimedStatusRecord::kSighting && entity != nullptr &&
        start > NowOf(entity) - kSightingSpan)
        return true;
    GameTime threshold;
    // Strictly later: a report stamped exactly at the threshold counts as acknowledged, and a
    // freshly initialised status, with start and floor both kNeverTime, is inactive.
    return start > *GetThreshold(status, &threshold);
}

GameTime* TimedStatus::GetThreshold(const TimedStatus* status, GameTime* out) {
    GameTime team = kNeverTime;
    if (const WorldEntity* entity = status->linked.Resolve()) team = TeamThreshold(entity->team);
    *out = Later(team, status->floorStamp);
    return out;
}

bool TimedStatus::QueryAt(const TimedStatus* status, const Vec4& /*point*/, bool* outLinked,
                          const GameTime* /*span*/) {
    // Cleared before the first return, so the caller's flag is defined on each path.
    if (outLinked != nullptr) *outLinked = false;
    if (status->linked.Resolve() == nullptr) return false;
    return status->settings == nullptr;
}

float TimedStatus::GetScale(const TimedStatus* status, bool flag) {
    if (status->settings == nullptr) return kDefaultScale;
    if (!flag) return status->settings->scales[0];
    return status->settings->scales[status->mode == 0 ? 1 : 2];
}

float TimedStatus::GetTrailReach(const TimedStatus* status) {
    return status->settings->trailReach;
}

GameTime* TimedStatus::GetMaxAge(const TimedStatus* status, GameTime* out) {
    *out = SecondsToClockTicks(status->settings->maxAgeSeconds);
    return out;
}

GameTime* TimedStatus::GetDuration(const TimedStatus* status, GameTime* out) {
    // Missing settings count as 0 seconds and so end in kFarFuture, like a length of 0 or less.
    const float seconds = status->settings != nullptr ? status->settings->duration : 0.0f;
    *out = seconds > 0.0f ? SecondsToClockTicks(seconds) : kFarFuture;
    return out;
}

void TimedStatus::Stamp(TimedStatus* status, GameTime time, bool broadcast) {
    // Raised before the broadcast, which is handed the address of the floor itself: with a floor
    // of 50 and a time of 30, the team table is offered 50.
    status->floorStamp = Later(status->floorStamp, time);
    if (!broadcast) return;
    const WorldEntity* entity = status->linked.Resolve();
    if (entity == nullptr) return;
    OwnerTable::BroadcastTeamStamp(GetOwnerTable(), entity->team, &status->floorStamp, entity->scriptId);
}

void TimedStatus::Extend(TimedStatus* status, GameTime duration) {
    const WorldEntity* entity = status->linked.Resolve();
    if (entity == nullptr) return;
    const GameTime now = NowOf(entity);
    // A lapsed search starts afresh, a running one is lengthened. With an end of 100, a now of 120
    // and a duration of 50, extendedSince becomes 120 and the end 170; the same call at 130 moves
    // the end to 220 and leaves extendedSince at 120.
    if (status->endTime < now) status->extendedSince = now;
    status->endTime = duration + Later(status->endTime, now);
}

bool TimedStatus::FindFirstSince(const TimedStatus* status, GameTime stamp, TimedStatusRecord* out) {
    if (stamp <= kZeroTime) return false;
    const GameTime now = NowOf(status->linked.Resolve());
    GameTime maxAge = kFarFuture;
    if (status->settings != nullptr) GetMaxAge(status, &maxAge);
    for (int32_t i = 0; i < kHistoryRead; ++i) {
        const TimedStatusRecord& record = status->history[i];
        // Stamps of zero or less are passed over here, before the age test could take one for an
        // expired report and end the scan.
        if (record.stamp <= 0) continue;
        // With the newest first, whatever follows an expired report is older still, so the scan
        // can stop. With a limit of 10 and a now of 100, a stamp of 89 ends it and 90 does not.
        if (now - record.stamp > maxAge) return false;
        if (record.stamp <= stamp) continue;
        *out = record;
        return true;
    }
    return false;
}

void TimedStatus::ArmTimer(const TimedStatus* status, GameTime* timer, GameTime duration) {
    *timer = duration > kNeverThreshold ? NowOf(status->linked.Resolve()) + duration : kNeverTime;
}

void TimedStatus::Step(TimedStatus* status) {
    // This must be the clock Timer::Arm adds its duration to. The mode falls back on the step
    // where now equals the expiry.
    if (status->modeExpiry == kNeverTime || GetEntityClock()->now < status->modeExpiry) return;
    status->mode = 0;
    status->modeExpiry = kNeverTime;
}

GameTime TimedStatus::TeamThreshold(uint8_t team) {
    return OwnerTable::GetTeamStamp(GetOwnerTable(), team);
}

// A second call replaces both mode and expiry, so an earlier expiry cannot cut the newer mode
// short.
GameTime Timer::Arm(TimedStatus* status, int32_t mode, const GameTime* duration) {
    status->mode = mode;
    status->modeExpiry = *duration > kNeverThreshold ? GetEntityClock()->now + *duration : kNeverTime;
    return status->modeExpiry;
}
