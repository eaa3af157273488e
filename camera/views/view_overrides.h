#pragma once

// The per-view state through which scripts and the camera system steer a view's camera: an
// override slot holding a point or a direction to look at, the context's override pose, the
// camera kinds registered at start-up with the tests and filters on camera requests, the
// look-lock tests of the follow camera's input step, and the re-request of a mode-bound
// camera when the view's control mode changes.

#include <cstdint>

#include "engine/camera/camera_system.h"

struct ViewOverrideSlot {
    Vec4 overrideValue;
    Vec4 defaultVector;
    int32_t state;  // 0 none, 1 point, 2 direction
    uint64_t lastControlMode;
};

namespace ViewOverride {
constexpr int32_t kNone = 0;
constexpr int32_t kPoint = 1;
constexpr int32_t kDirection = 2;

void Clear(int32_t view);
void SetPoint(int32_t view, const Vec4& point);
// True and the point copied while the view holds a point.
bool GetPoint(int32_t view, Vec4* out);
// Both angles in degrees, wrapped first; the world reference axis turned by them.
void SetDirection(int32_t view, float first, float second);
// Null outside 0..1.
ViewOverrideSlot* GetSlot(int32_t view);
// Both slots back to their start values.
void ResetAll();
}  // namespace ViewOverride

// The rotation of Euler angles (radians): about x by `first`, then about y by `second`, then
// about z by `third`.
Quat QuatFromEulerAngles(float first, float second, float third);

EngineCamera* GetViewActiveCamera(int32_t view);
uint8_t* GetViewOverridePose(int32_t view);
void SetViewOverridePose(int32_t view, const uint8_t pose[32]);

// The fourteen kinds registered at start-up.
namespace CameraKinds {
extern CameraKindDescriptor Posture;
extern CameraKindDescriptor Fallback;
extern CameraKindDescriptor Preferred;
extern CameraKindDescriptor Excluded;
extern CameraKindDescriptor GuardedA;
extern CameraKindDescriptor GuardedB;
extern CameraKindDescriptor Redirected[7];
extern CameraKindDescriptor Secondary;
// The engine's mode-bound camera kind.
extern CameraKindDescriptor ModeBound;
// Registers the kinds (done once from a static initialiser); the number registered now.
int32_t RegisterAll();
// The class whose bit marks a kind's camera class as preferred.
ClassDescriptor* PreferredClass();
}  // namespace CameraKinds

// Whether a redirectable request is sent to the fallback kind.
extern uint8_t CameraRedirectOption;

bool IsPreferredCameraKind(const CameraKindDescriptor* descriptor);
bool IsPreferredCamera(const EngineCamera* camera);
bool MayReplaceActiveCamera(const CameraContext* context, const CameraRequest* request,
                            const EngineCamera* current);
bool FilterCameraRequest(CameraRequest* request, bool forced);
void RefreshModeBoundRequest(CameraContext* context);

// The type hash of the entity class that locks a view's look input.
constexpr uint64_t kLookLockTypeHash = 0x4b9c154b0c5cea0d;
bool IsLookBlockerEntity(const WorldEntity* entity);
bool ViewHasLookBlocker(int32_t view);
bool IsViewLookLocked(int32_t view);

// The entity classes the look tests read: four blocker classes, a fifth that blocks unless it
// also carries the sixth.
namespace LookBlockerClasses {
ClassDescriptor* Blocker(int32_t index);  // 0 to 3
ClassDescriptor* Conditional();
ClassDescriptor* Exempt();
}  // namespace LookBlockerClasses

// Answers an entity's activity counter (the look tests count entities above 0).
int32_t GetEntityActivity(const WorldEntity* entity);
void SetEntityActivity(const WorldEntity* entity, int32_t count);
