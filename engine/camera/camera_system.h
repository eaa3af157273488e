#pragma once

// The engine's camera system as the game's cameras meet it: the per-frame context handed to
// a camera, the camera base with its followed entity, view and settings key, the per-view
// camera contexts with their active camera, entity list, override pose and requests, the
// camera kind registry, the camera effects (identity while no effect runs), and the view
// questions cameras ask (the view's character, the engine's view mode, the camera stick).

#include <cstddef>
#include <cstdint>
#include <source_location>

#include "engine/render/camera_view.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class PropertyTree;

constexpr int32_t kCameraViewCount = 2;

// The camera stick of each view for this frame: {horizontal, vertical}.
struct CameraInput {
    float stick[kCameraViewCount][2];
};

namespace Input {
float GetCameraStickMagnitude(const CameraInput* input, uint32_t view);
float GetCameraStickSecondary(const CameraInput* input, uint32_t view);
// Each view's camera stick is the right stick of its pad (view v, pad v) as last submitted.
void ReadCameraInput(CameraInput* input);
}  // namespace Input

// What the camera system hands its cameras every frame.
struct CameraFrameContext {
    CameraView view;
    uint8_t cut;
    CameraInput input;
    float blendWeight;
    uint8_t overrideOn;   // an override of the view is blending in
    float overrideValue;  // how far it has blended, 0 to 1
    uint8_t flags[2];

    // The default view, zero words, blend weight 1.0 and two zero bytes.
    static void Init(CameraFrameContext* context);
    static void Assign(CameraFrameContext* destination, const CameraFrameContext* source);
};

// A kind of camera the camera system can be asked for.
struct CameraKindDescriptor {
    uint64_t name;
    uint32_t dataSize;
    const void* data;
    uint32_t flags;
    int32_t value;
    const TypeRecord* typeRecord;  // the kind's camera class, when it names one
};

namespace CameraKindRegistry {
// False (and nothing stored) for a null descriptor, a name already registered or a full table.
bool Register(CameraKindDescriptor* descriptor);
const CameraKindDescriptor* Find(uint64_t name);
int32_t Count();
}  // namespace CameraKindRegistry

// A request to make a camera the active one of a view.
struct CameraRequest {
    const CameraKindDescriptor* descriptor;
    uint32_t flags;  // the category in the top four bits
    uint8_t testByte;
    uint64_t name;
    EntityHandle target;
    float values[2];
    float marker;
    Vec4 vector;
    uint32_t requestFlags;
    std::source_location pushedAt;

    uint32_t Category() const { return flags >> 28; }
    static void SetDescriptor(CameraRequest* request, const CameraKindDescriptor* descriptor);
};

// The lens part of every camera's settings record.
struct EngineCameraSettings {
    Vec4 startVector;
    float fieldOfView;
    float lensValues[2];
    float spare;

    // Reads "FieldOfView" and "StartVector" where the tree has them.
    static void ReadSettings(EngineCameraSettings* settings, const PropertyTree* source);
};

class EngineCamera {
public:
    // The camera base's type hash, the parent of every camera class.
    static constexpr uint64_t kTypeHash = 0x443b2314c0949ba3;
    static ClassDescriptor* Descriptor();

    EngineCamera();
    virtual ~EngineCamera();

    virtual void Update(const CameraFrameContext* context);
    virtual CameraView* Evaluate(CameraView* out, const CameraFrameContext* context);
    // Takes the message's point as an orientation hint where a camera wants one.
    virtual void HandleMessage(uint64_t messageId, const Vec4* values, int32_t valueCount);
    // After the engine moved the camera's memory: its pointers into [oldBegin, oldEnd) move by
    // delta. The base holds none; answers 0.
    virtual int32_t Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd);

    // True when the camera serves the view.
    static bool IsSameView(const EngineCamera* camera, uint32_t viewIndex);

    EntityHandle followedEntity;
    uint64_t viewKey = 0;
    uint8_t flags = 0;
    uint32_t viewIndex = 0;
    uint32_t id = 0;
    const CameraKindDescriptor* kind = nullptr;
    CameraView lastView{};
    uint32_t messagesHandled = 0;
};

// The state a camera keeps for the view's camera effects.
struct CameraEffectState {
    uint8_t flags;  // bit 0: the facing shift is on
    float weight;
};

namespace CameraEffects {
// The view's running effects applied to the transform by `weight`; no effect runs here, so
// the transform is returned as it is.
Transform* ApplyToView(CameraEffectState* state, uint32_t view, Transform* transform, float weight,
                       int32_t flag);
float ApplyToFieldOfView(CameraEffectState* state, uint32_t view, float fieldOfView, float weight);
}  // namespace CameraEffects

// One view's camera context.
struct CameraContext {
    static constexpr int32_t kEntityCapacity = 16;
    static constexpr int32_t kRequestCapacity = 8;

    EngineCamera* activeCamera;
    int32_t playerIndex;
    EntityHandle entities[kEntityCapacity];  // entities whose activity steers the view
    int32_t entityCount;
    uint8_t overridePose[32];
    CameraRequest requests[kRequestCapacity];
    int32_t requestCount;

    static EngineCamera* GetActiveCamera(const CameraContext* context);
    static void SetActiveCamera(CameraContext* context, EngineCamera* camera);
    // False when the request list is full.
    static bool AddEntity(CameraContext* context, const EntityHandle& handle);
    static bool PushRequest(CameraContext* context, const CameraRequest& request,
                            std::source_location loc = std::source_location::current());
};

// Null outside 0..kCameraViewCount-1.
CameraContext* GetViewCameraContext(int32_t view);

// Copies the camera's block of `size` bytes to `destination` and has the copy fix itself up
// (Relocate with delta, old begin and old end), as the engine does when it moves a camera.
// The old block is then raw memory that the caller releases without destroying.
EngineCamera* RelocateCamera(EngineCamera* camera, size_t size, void* destination);

// The character a view follows: the one the game set, else for view 0 the player character.
WorldEntity* GetViewCharacter(uint32_t view);
void SetViewCharacter(uint32_t view, WorldEntity* character);
// The engine's view mode (1 to 3 on a running view; 0 before one is chosen).
int32_t GetEngineViewMode();
void SetEngineViewMode(int32_t mode);
// The engine's view test of a view (the view is driven by its own controller).
bool GetViewTest(uint32_t view);
void SetViewTest(uint32_t view, bool on);
// The control mode of a player's view.
uint64_t GetViewControlMode(int32_t player);
void SetViewControlMode(int32_t player, uint64_t mode);

// Clears the contexts, the kinds registered after start-up stay; the view answers go back to
// their start values.
void ResetCameraSystemForTests();
