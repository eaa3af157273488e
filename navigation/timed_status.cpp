#include "navigation/timed_status.h"

#include <atomic>

namespace {

// One per team byte; written by broadcasts from any character's knowledge update.
std::atomic<GameTime> g_teamThresholds[256];

struct ThresholdsAtStart {
    ThresholdsAtStart() { TimedStatus::ResetTeamThresholds(); }
} g_thresholdsAtStart;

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

float TimedStatus::GetScale(const TimedStatus* status, bool flag) {
    if (status->settings == nullptr) return kDefaultScale;
    if (!flag) return status->settings->scales[0];
    return status->settings->scales[status->mode == 0 ? 1 : 2];
}

void TimedStatus::Stamp(TimedStatus* status, GameTime time, bool broadcast) {
    status->floorStamp = Later(status->floorStamp, time);
    if (!broadcast) return;
    const WorldEntity* entity = status->linked.Resolve();
    if (entity == nullptr) return;
    std::atomic<GameTime>& slot = g_teamThresholds[entity->team];
    GameTime seen = slot.load(std::memory_order_relaxed);
    while (seen < time && !slot.compare_exchange_weak(seen, time, std::memory_order_relaxed)) {
    }
}

GameTime TimedStatus::TeamThreshold(uint8_t team) {
    return g_teamThresholds[team].load(std::memory_order_relaxed);
}

void TimedStatus::ResetTeamThresholds() {
    for (auto& threshold : g_teamThresholds) threshold.store(kNeverTime, std::memory_order_relaxed);
}
