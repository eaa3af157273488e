#pragma once

// The engine's camera system as the game's cameras meet it: the per-frame context handed to
// a camera, the camera base with its followed entity, view and settings key, the per-view
// camera contexts with their active camera, entity list, override pose and requests, the
// camera kind registry, the camera effects (identity while no effect runs), and the view
// questions cameras ask (the view's character, the engine's view mode, the camera stick).

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>

#include "engine/camera/camera_activation.h"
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
    uint64_t classTypeHash = 0;    // the type hash the camera system builds the kind's cameras by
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

// A camera's look-notify component: told each point a look request turns the view toward.
struct CameraLookNotify {
    Vec4 point;
    uint32_t told;

    static void Tell(CameraLookNotify* notify, const Vec4& point);
};

class EngineCamera {
public:
    // The camera base's type hash, the parent of every camera class.
    static constexpr uint64_t kTypeHash = 0x443b2314c0949ba3;
    static ClassDescriptor* Descriptor();

    EngineCamera();
    virtual ~EngineCamera();
    // Cameras live in 32-byte aligned blocks of the current heap; deleting one through the base
    // frees the whole object.
    static void operator delete(void* block, size_t size);

    // The standard cut: the derived classes set the transition they want after this.
    virtual CameraActivation* Activate(CameraActivation* result, const CameraStartParams* params);
    // The base answers whether the camera serves view `view`; the other two words are a
    // derived camera's.
    virtual uint8_t Query(uint64_t view, uint64_t a, uint64_t b);
    // The camera system tells a camera about entry `entry` of its registry; counted.
    virtual void Notify(uint64_t entry, uint64_t a, uint64_t b, uint64_t c);
    // The limit a script compares against, kept by cameras of the limit class; 0 for others.
    virtual float LimitValue() const { return 0.0f; }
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
    uint32_t flags = 0;
    uint32_t viewIndex = 0;
    uint32_t id = 0;
    const CameraKindDescriptor* kind = nullptr;
    CameraView lastView{};
    uint32_t messagesHandled = 0;
    uint32_t activations = 0;
    uint32_t notifications = 0;
    const TypeRecord* typeRecord = nullptr;  // the camera's class, for the checked casts
    CameraLookNotify* lookNotify = nullptr;  // null for a camera without the component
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

// The global record camera effects are prepared from.
struct EngineEffectRecord {
    float weight;
};

// A camera effect on its way to the views: prepared from the global record, then started.
struct EngineEffectRequest {
    uint64_t name;
    int32_t value;
    float scale;
    int32_t range[2];
    float weight;
    uint8_t prepared;
};

namespace EngineEffect {
constexpr int32_t kStartedCapacity = 32;
EngineEffectRecord* GlobalRecord();
void Prepare(EngineEffectRequest* request, const EngineEffectRecord* record);
// Keeps the started effect; false for a request that was not prepared or when the list is full.
bool Start(EngineEffectRequest* request, uint64_t name, int32_t value, float scale, const int32_t range[2]);
int32_t StartedCount();
// Null outside 0..StartedCount()-1.
const EngineEffectRequest* Started(int32_t index);
}  // namespace EngineEffect

// One view's camera context.
struct CameraContext {
    static constexpr int32_t kEntityCapacity = 16;
    static constexpr int32_t kRequestCapacity = 8;

    EngineCamera* activeCamera;
    int32_t playerIndex;
    EntityHandle entities[kEntityCapacity];  // entities whose activity steers the view
    int32_t entityCount;
    uint8_t overridePose[32];
    uint8_t debugDraw;  // the view's camera-debug flag: its cameras draw what they probe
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

// The view of the local player (one local player here, so view 0).
int32_t GetPrimaryViewIndex();

// What the camera system published for a view: the last view its active camera evaluated.
struct ViewCameraState {
    CameraView view;
    uint8_t published;  // 0 until a camera of the view was evaluated
};
// Null outside the views.
ViewCameraState* GetViewCameraState(int32_t view);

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

// The camera system's registry of what its cameras are told about: touching an entry counts.
namespace CameraRegistry {
void Touch(uint64_t entry);
int32_t TouchCount(uint64_t entry);
}  // namespace CameraRegistry

// The questions the camera system asks the game about a request before it applies it.
struct CameraRequestHooks {
    // May change the request's kind; false drops it.
    bool (*filter)(CameraRequest* request, bool forced);
    // False keeps the active camera and drops the request.
    bool (*mayReplace)(const CameraContext* context, const CameraRequest* request,
                       const EngineCamera* current);
};

// What the camera system did, for the run's summary and for tests.
struct CameraSystemCounts {
    static constexpr int32_t kClassCapacity = 16;
    struct ClassCount {
        uint64_t typeHash;
        const char* name;
        int32_t made;
        int32_t evaluations;
    };
    int32_t requests;
    int32_t refused;  // by the game's hooks
    int32_t failed;   // no class for the kind, or its factory failed
    int32_t cuts;     // activations that answered a cut
    int32_t blends;   // activations that answered a transition
    int32_t classCount;
    ClassCount classes[kClassCapacity];
};

namespace CameraSystem {
// The game's answers to the request questions; null hooks let every request through.
void SetRequestHooks(const CameraRequestHooks& hooks);
// The name the run's summary gives a camera class.
void NameCameraClass(uint64_t typeHash, const char* name);
// One frame for each view: the view's waiting requests in order (each builds a camera of the
// request's kind through its class's factory, activates it with the kind's default
// parameters and the request's target, and makes it the active camera, releasing the one it
// replaces), then the active camera's Update and Evaluate; the view is kept as its last view.
void Step(int64_t frameNumber, const CameraFrameContext* frame);
// The frame's step from the default context with this frame's camera sticks.
void RunFrame(int64_t frameNumber);
// The start-up data's "cameraRequests": each {"frame", "view", "kind" (the kind's name) and
// optionally "target" (a script id)} asks the view for a camera of that kind, following the
// target (else the view's character), once that frame is reached. Answers the number of
// requests read; a malformed item is named and skipped.
int32_t LoadRequests(const PropertyTree& root);
// Releases every view's active camera.
void ReleaseCameras();
CameraSystemCounts Read();
// "N requests (R refused, F failed), C cuts and B transitions; evaluations: ...; E effects
// started"; empty when no camera was requested and no effect started.
std::string Describe();
}  // namespace CameraSystem

// Clears the contexts, the kinds registered after start-up stay; the view answers go back to
// their start values.
void ResetCameraSystemForTests();
