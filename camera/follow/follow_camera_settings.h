#pragma once

// The follow camera's settings record, filed in the name registry under its key and read
// from a property tree: the engine's lens part, the boom curve's part, then the camera's own
// tuning.

#include <cstdint>

#include "engine/camera/boom_curve.h"
#include "engine/camera/camera_system.h"

class PropertyTree;

struct FollowCameraSettings {
    EngineCameraSettings engine;
    BoomCurveSettings boomCurve;
    float boomRangeMin;
    float boomStickRate;
    float boomRangeMax;
    float boomRaiseRate;
    float pageValue;  // shown by the developer settings page
    float startYaw;   // degrees; below 0 not used
    uint8_t noAutoTurn;
    float liftDistance;
    float lookOffsetDistance;
    float boomLowerRate;
    float turnSpeedMin;
    float turnSpeedMax;
    float turnSpeedRampTime;
    float positionStiffnessGoal;
    float holdRampTime;
    float holdDelay;
    float lookTurnScale;
    float lookTurnOmega;
    float deviceTuningA[10];  // slot 7 (index 6) is a byte flag: stiffness by distance
    float deviceTuningB[9];
    float autoTurnDelay;
    float probeRadiusNear;
    float probeRadiusFar;
    float pivotHeight;
    float turnScale;
    float boomStepScale;
    uint8_t facingShift;

    // The record a fresh camera holds: 75 degrees, lens values -1.0, the curve switched on,
    // everything else 0.
    static void InitDefault(FollowCameraSettings* settings);
    // The tuning the game files under the default profile key.
    static void InitTuned(FollowCameraSettings* settings);
    // The engine and curve parts, then the seven float keys and the no-auto-turn key; a key
    // the tree lacks keeps the current value.
    static void Read(void* context, FollowCameraSettings* settings, const PropertyTree* source, int32_t flag);
    static FollowCameraSettings* Assign(FollowCameraSettings* settings, const FollowCameraSettings* source);

    // Whether slot 7 of the first device block is set.
    static bool StiffnessByDistance(const FollowCameraSettings* settings) {
        return settings->deviceTuningA[6] != 0.0f;
    }
};

// The developer page of follow-camera settings: while it is on, its values replace part of
// every settings record a camera applies; while it is off it shows the record last applied.
struct FollowCameraSettingsPage {
    uint8_t enabled;
    uint8_t resetRequested;  // the page takes the next applied record's values before it applies
    FollowCameraSettings values;

    static FollowCameraSettingsPage* Get();
    // The record's boom curve blocks, boom range and stick rate, no-auto-turn byte, probe radii,
    // turn and step scales and field of view become the page's.
    static void ApplyTo(FollowCameraSettingsPage* page, FollowCameraSettings* settings);
    static void Reset();
};

// Property keys of the settings record.
namespace FollowCameraKeys {
constexpr uint64_t kBoomRangeMin = 0xfa4ca467b5c483f2;
constexpr uint64_t kBoomRangeMax = 0x72025068adb48618;
constexpr uint64_t kPageValue = 0x0a60d9d9b202ced5;
constexpr uint64_t kStartYaw = 0x22b07df7c59ad1e4;
constexpr uint64_t kNoAutoTurn = 0xc3bf3298ee62f279;
constexpr uint64_t kProbeRadiusNear = 0x115e985e2a775a56;
constexpr uint64_t kProbeRadiusFar = 0x4118843491de39e1;
constexpr uint64_t kTurnScale = 0xaec1012d7256144a;
}  // namespace FollowCameraKeys

// Profile keys the follow camera chooses among.
namespace FollowCameraProfiles {
constexpr uint64_t kDefault = 0x99ae8819822a7d55;
constexpr uint64_t kModeNoCharacter = 0xa1b6d75c867db884;
constexpr uint64_t kMountedAlong = 0x9fd943bc5d748d08;
constexpr uint64_t kMountedAgainst = 0x8ec490a91fd55453;
constexpr uint64_t kViewTest = 0xc9559cb31a237340;
constexpr uint64_t kSecondLocomotion = 0xb942ad7d17ecaee8;
constexpr uint64_t kTagged = 0xde0978cb2c69bb38;
constexpr uint64_t kStateAction = 0xacadd32b33ad8fd6;
constexpr uint64_t kViewModeOne = 0x7f8321e48a2d3f9c;
}  // namespace FollowCameraProfiles
