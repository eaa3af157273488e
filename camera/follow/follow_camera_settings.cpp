/*
 * Fills, reads and overrides the follow camera's tuning. A record starts from InitDefault, gains
 * the tuned numbers in InitTuned and then takes what Read finds in a property tree, each step laid
 * over the last, so their order matters. A camera works on its own copy, made by Assign, which
 * ApplyTo then edits from the developer page. Callers of Get share that one page.
 */
#include "camera/follow/follow_camera_settings.h"

#include "engine/data/data_loader.h"

namespace {

// The current value doubles as the fallback, so it must be initialised before the call.
void ReadFloat(const PropertyTree* source, uint64_t key, float* value) {
    *value = static_cast<float>(source->GetFloat(key, *value));
}

}  // namespace

void FollowCameraSettings::InitDefault(FollowCameraSettings* settings) {
    *settings = FollowCameraSettings{};
    settings->engine.fieldOfView = 75.0f;
    settings->engine.lensValues[0] = -1.0f;
    settings->engine.lensValues[1] = -1.0f;
    settings->boomCurve.enabled = 1;
}

// InitDefault clears the fields not set below, such as pageValue and noAutoTurn. The whole curve
// part is then replaced, so its enabled byte comes from DefaultData.
void FollowCameraSettings::InitTuned(FollowCameraSettings* s) {
    InitDefault(s);
    s->boomCurve = *BoomCurve::DefaultData();
    s->boomRangeMin = 0.2f;
    s->boomStickRate = 0.6f;
    s->boomRangeMax = 0.8f;
    s->boomRaiseRate = 0.3f;
    s->startYaw = -1.0f;
    s->liftDistance = 4.0f;
    s->lookOffsetDistance = 1.5f;
    s->boomLowerRate = 0.3f;
    s->turnSpeedMin = 60.0f;
    s->turnSpeedMax = 180.0f;
    s->turnSpeedRampTime = 0.5f;
    s->positionStiffnessGoal = 12.0f;
    s->holdRampTime = 0.5f;
    s->holdDelay = 0.25f;
    s->lookTurnScale = 1.0f;
    s->lookTurnOmega = 8.0f;
    // Angle range (degrees), turn rates at its far and near end (copied swapped), omegas, the
    // stiffness switch, then Start's values.
    const float a[10] = {5.0f, 90.0f, 120.0f, 20.0f, 2.0f, 6.0f, 0.0f, 1.0f, 0.5f, 0.0f};
    const float b[9] = {5.0f, 90.0f, 30.0f, 150.0f, 3.0f, 8.0f, 0.5f, 1.0f, 0.0f};
    // a[6] is 0.0, so StiffnessByDistance is false for the tuned record.
    for (int32_t i = 0; i < 10; ++i) s->deviceTuningA[i] = a[i];
    for (int32_t i = 0; i < 9; ++i) s->deviceTuningB[i] = b[i];
    s->autoTurnDelay = 2.0f;
    s->probeRadiusNear = 0.2f;
    s->probeRadiusFar = 0.35f;
    s->pivotHeight = 1.6f;
    s->turnScale = 1.0f;
    s->boomStepScale = 1.0f;
}

void FollowCameraSettings::Read(void* /*context*/, FollowCameraSettings* settings, const PropertyTree* source,
                                int32_t /*flag*/) {
    if (source == nullptr) return;
    EngineCameraSettings::ReadSettings(&settings->engine, source);
    BoomCurveSettings::ReadSettings(&settings->boomCurve, source);
    ReadFloat(source, FollowCameraKeys::kBoomRangeMin, &settings->boomRangeMin);
    ReadFloat(source, FollowCameraKeys::kBoomRangeMax, &settings->boomRangeMax);
    ReadFloat(source, FollowCameraKeys::kPageValue, &settings->pageValue);
    ReadFloat(source, FollowCameraKeys::kProbeRadiusNear, &settings->probeRadiusNear);
    ReadFloat(source, FollowCameraKeys::kProbeRadiusFar, &settings->probeRadiusFar);
    ReadFloat(source, FollowCameraKeys::kStartYaw, &settings->startYaw);
    ReadFloat(source, FollowCameraKeys::kTurnScale, &settings->turnScale);
    // Stored negated: a non-zero value turns auto-turn on.
    const int64_t allow = source->GetInt(FollowCameraKeys::kNoAutoTurn, settings->noAutoTurn == 0 ? 1 : 0);
    // With noAutoTurn at 0 and the key absent, allow falls back to 1 and the byte stays 0; a
    // stored 0 turns it to 1.
    settings->noAutoTurn = allow == 0 ? 1 : 0;
}

FollowCameraSettings* FollowCameraSettings::Assign(FollowCameraSettings* settings,
                                                   const FollowCameraSettings* source) {
    if (settings != source) *settings = *source;
    return settings;
}

FollowCameraSettingsPage* FollowCameraSettingsPage::Get() {
    static FollowCameraSettingsPage page{};
    return &page;
}

void FollowCameraSettingsPage::ApplyTo(FollowCameraSettingsPage* page, FollowCameraSettings* settings) {
    // While off, the page mirrors the record, so switching it on starts from the values last
    // applied.
    if (page->enabled == 0) {
        page->values = *settings;
        return;
    }
    // The request is spent by the first record applied, so later edits on the page are kept.
    if (page->resetRequested != 0) {
        page->values = *settings;
        page->resetRequested = 0;
    }
    const FollowCameraSettings& v = page->values;
    settings->boomCurve = v.boomCurve;
    settings->boomRangeMin = v.boomRangeMin;
    settings->boomStickRate = v.boomStickRate;
    settings->boomRangeMax = v.boomRangeMax;
    settings->noAutoTurn = v.noAutoTurn;
    settings->probeRadiusNear = v.probeRadiusNear;
    settings->probeRadiusFar = v.probeRadiusFar;
    settings->turnScale = v.turnScale;
    settings->boomStepScale = v.boomStepScale;
    settings->engine.fieldOfView = v.engine.fieldOfView;
}

// Overwritten in place, so pointers from Get stay valid. The page is off afterwards and its values
// refill at the next ApplyTo.
void FollowCameraSettingsPage::Reset() {
    *Get() = FollowCameraSettingsPage{};
}
