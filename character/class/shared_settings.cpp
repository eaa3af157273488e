#include "character/class/shared_settings.h"

#include "engine/data/named_ref.h"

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
constexpr float kDefaultSupportDistance = 30.0f;
constexpr float kDefaultSuspectTime = 8.0f;
constexpr float kDefaultSuspectRadius = 4.0f;
constexpr float kDefaultLostSightTime = 20.0f;
constexpr float kDefaultPursuitTime = 30.0f;
constexpr float kDefaultGiveUpTime = 60.0f;
constexpr float kDefaultRetreatTime = 15.0f;
constexpr float kDefaultFarTime = 10.0f;
constexpr float kDefaultNearDistance = 3.0f;
constexpr float kDefaultFarDistance = 8.0f;
constexpr float kDefaultVariantEDistance = 5.0f;
constexpr float kDefaultSmoothingRate = 2.0f;
constexpr float kDefaultEngageRange = 30.0f;
constexpr float kDefaultEvadeMinDistance = 4.0f;
constexpr float kDefaultEvadeLookAhead = 2.0f;
constexpr float kDefaultEvadeConeAngle = 60.0f;
constexpr float kDefaultEvadeHeightLimit = 2.0f;

constexpr float kDefaultInvestigationPartnerDistance = 4.0f;
constexpr float kDefaultInvestigationRecordDistance = 8.0f;
constexpr float kDefaultReportRearmTime = 20.0f;

// Three members take cover points at once; a role is held 30 s before a role point is taken.
constexpr int32_t kDefaultMemberLimit = 3;
constexpr float kDefaultRoleDelay = 30.0f;
constexpr float kDefaultSpeedValue = 1.0f;

constexpr SharedSettingsRecord kStartValues = {
    0,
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
    0,
    kDefaultSupportDistance,
    kDefaultSuspectTime,
    kDefaultSuspectRadius,
    1,
    0,
    kDefaultLostSightTime,
    kDefaultPursuitTime,
    kDefaultGiveUpTime,
    kDefaultRetreatTime,
    kDefaultFarTime,
    kDefaultNearDistance,
    kDefaultFarDistance,
    kDefaultVariantEDistance,
    kDefaultSmoothingRate,
    kDefaultEngageRange,
    kDefaultEvadeMinDistance,
    kDefaultEvadeLookAhead,
    kDefaultEvadeConeAngle,
    kDefaultEvadeHeightLimit,
    kDefaultSharedSettingsValue,
    0,
    kDefaultInvestigationPartnerDistance,
    kDefaultInvestigationRecordDistance,
    0,
    kDefaultReportRearmTime,
    kDefaultMemberLimit,
    kDefaultRoleDelay,
    0,
    kDefaultSpeedValue};

// Set from scripts and developer tools; read by the frame's character work on the same thread.
NamedRef g_override{};

}  // namespace

int32_t SharedSettingsIntOverride = -1;
float SharedSettingsFloatOverride = kDefaultSharedSettingsValue;

void SharedSettingsRecord::Reset(SharedSettingsRecord* record) {
    *record = kStartValues;
}

SharedSettingsRecord* GetSharedSettingsRecord() {
    static SharedSettingsRecord record = kStartValues;
    // The registry holds data records as const; the override's record is one the data made
    // for this use, handed out as the built-in one is.
    if (const void* named = NamedRef::Get(&g_override))
        return static_cast<SharedSettingsRecord*>(const_cast<void*>(named));
    return &record;
}

void SetSharedSettingsOverride(const NamedRef& ref) {
    NamedRef::Assign(&g_override, ref);
    SharedSettingsFloatOverride = kDefaultSharedSettingsValue;
    SharedSettingsIntOverride = -1;
}

int32_t GetSharedSettingsFirstValue(const SharedSettingsRecord* record) {
    if (record == nullptr) return 0;
    if (SharedSettingsIntOverride >= 0) return SharedSettingsIntOverride;
    return record->firstValue;
}

float GetSharedSettingsFloat() {
    if (!NamedRef::IsSet(&g_override)) return kDefaultSharedSettingsValue;
    if (SharedSettingsFloatOverride >= 0.0f) return SharedSettingsFloatOverride;
    const void* named = NamedRef::Get(&g_override);
    // An override whose record is gone reads as no record: the default value.
    if (named == nullptr) return kDefaultSharedSettingsValue;
    return static_cast<const SharedSettingsRecord*>(named)->sharedValue;
}
