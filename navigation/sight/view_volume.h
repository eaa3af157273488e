#pragma once

// View volumes: a profile of samples along the eye's forward axis (half-width, up and down
// extents at each distance, linear between samples), the parameters that adapt one profile to
// one observer and target, the sphere test against them and the pitched copy of a profile.

#include <cstdint>
#include <limits>

#include "engine/world/transform.h"

class WorldEntity;
struct SightProfile;

// Marks the absence of a cap or a distance; compared for equality.
constexpr float kSightNoLimit = std::numeric_limits<float>::max();
// The pitched copies are built in buffers with room for this many samples.
constexpr int32_t kViewProfileMaxPoints = 32;

struct ViewProfilePoint {
    float distance;
    float halfWidth;
    float altHalfWidth;  // negative: none, halfWidth serves
    float up;
    float down;
    float widthWeight;
    float heightWeight;

    static ViewProfilePoint* Init(ViewProfilePoint* point);
};

struct ViewProfilePointList {
    int32_t count;
    ViewProfilePoint* points;
};

struct ViewProfile {
    ViewProfilePointList* points = nullptr;
    uint8_t rangeOnly = 0;
    float fixedRange = 40.0f;
    float stateFactor = 0.75f;
    float reachLimit = 40.0f;
};

struct ViewVolumeParams {
    static constexpr uint8_t kStateFactorApplied = 0x01;
    static constexpr uint8_t kDeveloperScale = 0x02;
    static constexpr uint8_t kKnownHostile = 0x04;

    float scale;
    float tierFactor;
    float settingsFactor;
    float stateFactor;
    float heightScale;
    float reach;
    float nearLimit;
    float farLimit;
    uint8_t flags;
    float distanceCap;
    float curveCap;
    const ViewProfile* profile;

    static ViewVolumeParams* Init(ViewVolumeParams* params, const ViewProfile* profile);
    // Fills the parameters for the observer and target (either may be null); the profile
    // pointer is the one Init set.
    static void Compute(const WorldEntity* observer, const WorldEntity* target,
                        const SightProfile* sightProfile, ViewVolumeParams* params, float maxDistance);
};

// The developer-menu override of the distance scale.
extern uint8_t SightScaleOverrideOn;
extern float SightScaleOverride;
// The two global difficulty switches that bring in the tier's second sight factor.
extern uint8_t SightDifficultySwitchA;
extern uint8_t SightDifficultySwitchB;

float GetFirstPointValue(const ViewProfile* profile);
float GetLastPointValue(const ViewProfile* profile);
float ClampedLerp(float x0, float x1, float y0, float y1, float x);

// v rotated by q, and by q's conjugate.
Vec4 RotateByQuat(const Quat& q, const Vec4& v);
Vec4 RotateByConjugate(const Quat& q, const Vec4& v);

// Is the sphere (point, radius in w) inside the profile as the eye sees it.
bool TestViewVolume(const Transform& eye, const Vec4& sphere, const ViewProfile* profile,
                    const ViewVolumeParams* params, bool draw);
// A copy of `source` whose vertical extents are widened for the eye's pitch, allocated from
// the current heap (the caller points it into a buffer of its own).
ViewProfile* BuildPitchedProfile(const Transform& eye, const ViewProfile* source);
// The developer drawing of a profile; draws nothing here.
void DrawViewProfile(const ViewProfile* profile, const ViewVolumeParams* params, const Transform& eye,
                     const uint32_t* colours);
