#include "character/class/shared_settings.h"

namespace {

constexpr uint16_t kDefaultTierCapacities[3] = {8, 16, 32};
constexpr float kDefaultRange = 40.0f;
constexpr float kDefaultReach = 2.0f;
constexpr float kDefaultSearchGrowth = 1.5f;
constexpr float kDefaultMinSearchRadius = 2.0f;
constexpr float kDefaultMaxSearchRadius = 20.0f;
constexpr float kDefaultSightDistanceCap = -1.0f;
constexpr float kDefaultSightFactor = 1.0f;
constexpr float kDefaultSpecialTeamFactor = 1.0f;
constexpr float kDefaultAlternateRayTolerance = 0.5f;
constexpr float kDefaultAllyDistance = 20.0f;

constexpr SharedSettingsRecord kStartValues = {
    {kDefaultTierCapacities[0], kDefaultTierCapacities[1], kDefaultTierCapacities[2]},
    kDefaultRange,
    kDefaultReach,
    kDefaultSearchGrowth,
    kDefaultMinSearchRadius,
    kDefaultMaxSearchRadius,
    kDefaultSightDistanceCap,
    kDefaultSightFactor,
    kDefaultSpecialTeamFactor,
    kDefaultAlternateRayTolerance,
    kDefaultAllyDistance,
    0};

}  // namespace

void SharedSettingsRecord::Reset(SharedSettingsRecord* record) {
    *record = kStartValues;
}

SharedSettingsRecord* GetSharedSettingsRecord() {
    static SharedSettingsRecord record = kStartValues;
    return &record;
}
