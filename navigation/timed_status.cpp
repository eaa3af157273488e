#include "navigation/timed_status.h"

#include "gameplay/trails/owner_table.h"

namespace {

GameTime Later(GameTime a, GameTime b) {
    return a > b ? a : b;
}

}  // namespace

void TimedStatus::Init(TimedStatus* status) {
    status->settings = nullptr;
    status->linked.Clear();
    status->flags = 0;
    status->mode = 0;
    status->floorStamp = kNeverTime;
}

bool TimedStatus::IsActive(const TimedStatus* status) {
    return status->floorStamp > kNeverThreshold;
}

GameTime* TimedStatus::GetThreshold(const TimedStatus* status, GameTime* out) {
    GameTime team = kNeverTime;
    if (const WorldEntity* entity = status->linked.Resolve()) team = TeamThreshold(entity->team);
    *out = Later(team, status->floorStamp);
    return out;
}

bool TimedStatus::QueryAt(const TimedStatus* status, const Vec4& /*point*/, bool* outLinked,
                          const GameTime* /*span*/) {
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

void TimedStatus::Stamp(TimedStatus* status, GameTime time, bool broadcast) {
    status->floorStamp = Later(status->floorStamp, time);
    if (!broadcast) return;
    const WorldEntity* entity = status->linked.Resolve();
    if (entity == nullptr) return;
    OwnerTable::BroadcastTeamStamp(GetOwnerTable(), entity->team, &status->floorStamp, entity->scriptId);
}

GameTime TimedStatus::TeamThreshold(uint8_t team) {
    return OwnerTable::GetTeamStamp(GetOwnerTable(), team);
}
