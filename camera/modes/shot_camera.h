#pragma once

// The shot camera: a camera whose activation chooses its transition from the kind it was
// requested as: a long blend, a named shot, or, for the third kind, a cut or a blend whose
// time shrinks as the point to look at lies further ahead of the view.

#include <cstdint>

#include "engine/camera/camera_system.h"

// The shot camera's start parameters: the engine layer's first (so a pointer to them is one
// to the whole record), then a point the shot may look at. A shot camera is activated with
// these, never with the engine layer's alone.
struct ShotCameraParams {
    CameraStartParams engine;
    uint8_t hasPoint = 0;
    uint8_t pointMode = 0;
    Vec4 point{};
};

class ShotCamera : public EngineCamera {
public:
    static constexpr uint64_t kTypeHash = 0xbac08ed7a46e544c;
    static constexpr uint64_t kParentTypeHash = EngineCamera::kTypeHash;
    static constexpr uint32_t kFollowingFlag = 8;  // set in the base flag word by every activation

    // Character tags the first kind reads, and the shot names it and the second kind give.
    static constexpr uint64_t kNamedShotTag = 0x8d6d7a5af576091b;
    static constexpr uint64_t kTagFlagTag = 0x60054c00add1d175;
    static constexpr uint64_t kFirstKindShotName = 0x3ac2b4ca0124ca35;
    static constexpr uint64_t kSecondKindShotName = 0x9f5ead76164dbce9;

    // Whole seconds of the transitions.
    static constexpr int32_t kStandardWhole = 90;
    static constexpr int32_t kFirstKindWhole = 300;
    static constexpr int32_t kSecondKindWhole = 150;

    // The third kind: a cut below the first cosine; a blend of kBlendStart seconds up to
    // kBlendKnee, shrinking by kBlendDrop seconds over the next kBlendSpan; from the second
    // cosine on, the standard transition.
    static constexpr float kCutBelow = 0.0f;
    static constexpr float kStandardFrom = 0.9f;
    static constexpr float kBlendStart = 60.0f;
    static constexpr float kBlendKnee = 0.5f;
    static constexpr float kBlendSpan = 0.4f;
    static constexpr float kBlendDrop = 30.0f;

    static ClassDescriptor* Descriptor();
    static ShotCamera* Cast(EngineCamera* camera);
    static ShotCamera* CastAny(EngineCamera* camera);
    static ClassDescriptor* GetTypeDescriptor();

    // The three kinds a shot is requested as.
    static CameraKindDescriptor firstKind;
    static CameraKindDescriptor secondKind;
    static CameraKindDescriptor thirdKind;

    CameraActivation* Activate(CameraActivation* result, const CameraStartParams* params) override;
    // The base query's byte answer, as a truth value.
    uint8_t Query(uint64_t view, uint64_t a, uint64_t b) override;
    // Forward.
    void Notify(uint64_t entry, uint64_t a, uint64_t b, uint64_t c) override;
    // The base's notification, then the registry's step for the entry.
    void Forward(uint64_t entry, uint64_t a, uint64_t b, uint64_t c);

    bool HasShotPoint() const { return hasShotPoint != 0; }
    void SetShotName(uint64_t name) { shotName = name; }
    void SetTagFlag(uint8_t flag) { tagFlag = flag; }

    Vec4 shotPoint;
    uint8_t hasShotPoint;
    uint8_t pointMode;
    uint8_t characterFlag;
    uint8_t tagFlag;
    uint8_t spareByte;
    uint64_t shotName;
    uint64_t words[2];
    float shotScale;  // 1.0 after activation
    float startPitch;
    float startYaw;
    float serviceFloat;
    const void* serviceObject;

private:
    // The third kind's transition from the cosine between the view and the shot's point.
    void ChooseMeasuredTransition(CameraActivation* result, float cosine) const;
    float MeasureThirdKind(const WorldEntity* character, const ShotCameraParams* params, uint8_t* mode);
};
