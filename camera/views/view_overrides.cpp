/*
 * Holds per-view look overrides, decides which camera requests pass or are rewritten, and tells
 * whether entities near a view lock its look input. Setters write a slot in g_slots, and readers
 * check the slot's state before using its vector. Static initialisers register the camera kinds
 * and look classes, then hand FilterCameraRequest and MayReplaceActiveCamera to the camera system.
 * RefreshModeBoundRequest shares the slots, keeping the last control mode seen there. The look
 * tests walk a view's context entities and count those with a positive number in g_activity, so
 * SetEntityActivity must have been called for an entity before it can matter.
 */
#include "camera/views/view_overrides.h"

#include <cmath>
#include <cstring>

#include "camera/modes/camera_angles.h"
#include "engine/camera/mode_bound_camera.h"
#include "engine/core/name_hash.h"

namespace {

constexpr Vec4 kReferenceAxis{0.0f, 0.0f, 1.0f, 0.0f};
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
constexpr uint64_t kModeBoundRequestName = 0x2914c23e2f37bdbb;
constexpr float kModeBoundValues[2] = {0.5f, 1.0f};
constexpr float kUnsetMarker = -1.0f;
constexpr Vec4 kModeBoundVector{0.0f, 0.0f, 1.0f, 0.0f};

ViewOverrideSlot MakeSlot() {
    return ViewOverrideSlot{Vec4{}, kReferenceAxis, ViewOverride::kNone, 0};
}

// One initialiser stands here per view. If kCameraViewCount grows, add another, because an element
// without one is zeroed and loses its reference axis.
ViewOverrideSlot g_slots[kCameraViewCount] = {MakeSlot(), MakeSlot()};

Vec4 RotateVector(const Quat& q, const Vec4& v) {
    Transform t;
    t.rotation = q;
    return Transform::Rotate(&t, v);
}

// Hamilton product a * b: the result turns by b first and then by a, so the operands cannot be
// swapped.
Quat Multiply(const Quat& a, const Quat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The descriptor is `kind` itself or a copy of it under the same name.
bool IsKind(const CameraKindDescriptor* descriptor, const CameraKindDescriptor& kind) {
    // The name comparison lets a descriptor that lives at another address still match, so two
    // kinds must not share a name.
    return descriptor != nullptr && (descriptor == &kind || descriptor->name == kind.name);
}

CameraKindDescriptor MakeKind(const char* name, uint32_t size, uint32_t flags) {
    // The kind's identity is the hash of its text, so editing a name string makes it a different
    // kind to IsKind.
    return CameraKindDescriptor{HashName64(std::string_view(name)), size, nullptr, flags, 2, nullptr};
}

ClassDescriptor* RegisteredClass(ClassDescriptor* descriptor, uint64_t hash) {
    // The flag test lets the class accessors be called repeatedly, at start-up and again inside
    // the look tests, without registering twice.
    if (!descriptor->registered) {
        TypeRegistry::Register(
            descriptor, nullptr, hash, [](void*, void*) -> void* { return nullptr; }, 0,
            kWorldEntityTypeHash);
    }
    return descriptor;
}

ClassDescriptor g_preferredClass{};
ClassDescriptor g_blockers[4]{};
ClassDescriptor g_conditional{};
ClassDescriptor g_exempt{};
ClassDescriptor g_lookLock{};

constexpr const char* kBlockerNames[4] = {"LookBlockerA", "LookBlockerB", "LookBlockerC", "LookBlockerD"};

struct ActivityEntry {
    // A handle is kept instead of a pointer, so once the entity is gone it resolves to null and
    // SetEntityActivity may reuse the entry.
    EntityHandle handle;
    int32_t count;
};
constexpr int32_t kActivityCapacity = 64;
ActivityEntry g_activity[kActivityCapacity] = {};

bool Counts(const EntityHandle& handle) {
    // An entity that is gone, or that has no entry in g_activity, does not count. A true result
    // therefore also means that the handle resolves.
    const WorldEntity* entity = handle.Resolve();
    return entity != nullptr && GetEntityActivity(entity) > 0;
}

bool Carries(const WorldEntity* entity, ClassDescriptor* target) {
    return IsOfClass(entity->typeRecord, target);
}

}  // namespace

// ---- override slots ----

void ViewOverride::Clear(int32_t view) {
    // Only the state changes. The old vector stays in the slot, but GetPoint refuses it, and
    // lastControlMode is kept so that clearing does not look like a change of control mode.
    if (ViewOverrideSlot* slot = GetSlot(view)) slot->state = kNone;
}

void ViewOverride::SetPoint(int32_t view, const Vec4& point) {
    ViewOverrideSlot* slot = GetSlot(view);
    if (slot == nullptr) return;
    slot->state = kPoint;
    slot->overrideValue = point;
}

bool ViewOverride::GetPoint(int32_t view, Vec4* out) {
    const ViewOverrideSlot* slot = GetSlot(view);
    // overrideValue holds either a point or a unit direction, so the state must be tested before
    // the value is read as a position.
    if (slot == nullptr || slot->state != kPoint) return false;
    *out = slot->overrideValue;
    return true;
}

void ViewOverride::SetDirection(int32_t view, float first, float second) {
    ViewOverrideSlot* slot = GetSlot(view);
    if (slot == nullptr) return;
    slot->state = kDirection;
    float a = 0.0f;
    float b = 0.0f;
    WrapDegrees(&a, first);
    WrapDegrees(&b, second);
    // Angles of 0 and 180 degrees give a half turn about y, which takes the reference axis (0, 0,
    // 1) to about (0, 0, -1).
    const Quat q = QuatFromEulerAngles(a * kDegreesToRadians, b * kDegreesToRadians, 0.0f);
    const Vec4 v = RotateVector(q, kReferenceAxis);
    const float length = std::sqrt(Dot3(v, v));
    // Scaling to length 1 removes rounding error. A length of 1e-6 or less would make the division
    // blow up, so the reference axis is stored instead.
    slot->overrideValue = length > 1e-6f ? v * (1.0f / length) : kReferenceAxis;
}

ViewOverrideSlot* ViewOverride::GetSlot(int32_t view) {
    return view >= 0 && view < kCameraViewCount ? &g_slots[view] : nullptr;
}

void ViewOverride::ResetAll() {
    // This also sets lastControlMode to 0, so the next RefreshModeBoundRequest treats a non-zero
    // mode as a change.
    for (ViewOverrideSlot& slot : g_slots) slot = MakeSlot();
}

Quat QuatFromEulerAngles(float first, float second, float third) {
    // Half angles are used because a unit quaternion stores the sine and cosine of half its turn.
    // With first = pi/2 and the others 0, x is about (0.707, 0, 0, 0.707), y and z are identity,
    // and the product is x itself.
    const Quat x{std::sin(first * 0.5f), 0.0f, 0.0f, std::cos(first * 0.5f)};
    const Quat y{0.0f, std::sin(second * 0.5f), 0.0f, std::cos(second * 0.5f)};
    const Quat z{0.0f, 0.0f, std::sin(third * 0.5f), std::cos(third * 0.5f)};
    return Multiply(z, Multiply(y, x));
}

EngineCamera* GetViewActiveCamera(int32_t view) {
    return CameraContext::GetActiveCamera(GetViewCameraContext(view));
}

uint8_t* GetViewOverridePose(int32_t view) {
    CameraContext* context = GetViewCameraContext(view);
    // The pointer leads into the context itself, so writes through it change the view's pose
    // directly. It is null when the view has no context.
    return context != nullptr ? context->overridePose : nullptr;
}

void SetViewOverridePose(int32_t view, const uint8_t pose[32]) {
    // Exactly 32 bytes are read from pose, and without a context the call does nothing.
    if (CameraContext* context = GetViewCameraContext(view)) std::memcpy(context->overridePose, pose, 32);
}

// ---- camera kinds ----

namespace CameraKinds {
CameraKindDescriptor Posture = MakeKind("PostureCameraKind", 208, 0x10000000);
CameraKindDescriptor Fallback = MakeKind("FallbackCameraKind", 176, 0x20000000);
CameraKindDescriptor Preferred = MakeKind("PreferredCameraKind", 176, 0x20000000);
CameraKindDescriptor Excluded = MakeKind("ExcludedCameraKind", 208, 0x5ffffffd);
CameraKindDescriptor GuardedA = MakeKind("GuardedCameraKindA", 144, 0x20000000);
CameraKindDescriptor GuardedB = MakeKind("GuardedCameraKindB", 144, 0x20000000);
CameraKindDescriptor Redirected[7] = {
    MakeKind("RedirectedCameraKind1", 208, 0x20000000), MakeKind("RedirectedCameraKind2", 208, 0x20000000),
    MakeKind("RedirectedCameraKind3", 160, 0x10000000), MakeKind("RedirectedCameraKind4", 208, 0x20000000),
    MakeKind("RedirectedCameraKind5", 208, 0x20000000), MakeKind("RedirectedCameraKind6", 208, 0x20000000),
    MakeKind("RedirectedCameraKind7", 144, 0x20000000)};
CameraKindDescriptor Secondary = MakeKind("SecondaryCameraKind", 176, 0x20000000);
// Not in the list that RegisterAll registers; IsKind can still recognise a request for it by name.
CameraKindDescriptor ModeBound = MakeKind("ModeBoundCameraKind", 176, 0x20000000);

int32_t RegisterAll() {
    int32_t count = 0;
    CameraKindDescriptor* all[14] = {&Posture,       &Fallback,      &Preferred,     &Excluded,
                                     &GuardedA,      &GuardedB,      &Redirected[0], &Redirected[1],
                                     &Redirected[2], &Redirected[3], &Redirected[4], &Redirected[5],
                                     &Redirected[6], &Secondary};
    // Adds 1 for each kind the registry accepts, so the result falls below 14 when some are
    // refused.
    for (CameraKindDescriptor* kind : all) count += CameraKindRegistry::Register(kind) ? 1 : 0;
    return count;
}

ClassDescriptor* PreferredClass() {
    return RegisteredClass(&g_preferredClass, HashTypeName("PreferredCameraClass"));
}
}  // namespace CameraKinds

// Must stay below the kind definitions: initialisers in one source file run in order, and the
// descriptors have to be filled before they are registered.
static const int32_t kKindsRegistered = CameraKinds::RegisterAll();

// The camera system asks these of every request before it applies one.
static const bool kRequestHooksSet = [] {
    CameraSystem::SetRequestHooks({&FilterCameraRequest, &MayReplaceActiveCamera});
    return true;
}();

uint8_t CameraRedirectOption = 0;

bool IsPreferredCameraKind(const CameraKindDescriptor* descriptor) {
    // Excluded is tested first, so it is never preferred, even if its class carries the preferred
    // class.
    if (descriptor == nullptr || IsKind(descriptor, CameraKinds::Excluded)) return false;
    const bool preferredClass = IsOfClass(descriptor->typeRecord, CameraKinds::PreferredClass());
    return preferredClass || IsKind(descriptor, CameraKinds::Preferred);
}

bool IsPreferredCamera(const EngineCamera* camera) {
    return camera != nullptr && IsPreferredCameraKind(camera->kind);
}

bool MayReplaceActiveCamera(const CameraContext* context, const CameraRequest* request,
                            const EngineCamera* current) {
    // Requests outside category 3, or for a kind that is not preferred, pass at once. The rest of
    // the function limits preferred requests of category 3.
    if (request->Category() != 3 || !IsPreferredCameraKind(request->descriptor)) return true;
    // The guarded kinds are looked for only in the camera passed in, not in the context's active
    // camera used below when current is null.
    if (current != nullptr &&
        (IsKind(current->kind, CameraKinds::GuardedA) || IsKind(current->kind, CameraKinds::GuardedB))) {
        return false;
    }
    const EngineCamera* camera = current != nullptr ? current : CameraContext::GetActiveCamera(context);
    // A preferred request of category 3 may replace only a camera that is itself preferred; with
    // no camera at all it is turned down.
    return camera != nullptr && IsPreferredCameraKind(camera->kind);
}

bool FilterCameraRequest(CameraRequest* request, bool forced) {
    // A forced request keeps its kind, and so does every request while the option is 0.
    if (forced || CameraRedirectOption == 0) return true;
    bool redirect = IsKind(request->descriptor, CameraKinds::Preferred);
    for (const CameraKindDescriptor& kind : CameraKinds::Redirected)
        redirect = redirect || IsKind(request->descriptor, kind);
    // The request is rewritten in place and still goes ahead. The function returns true on every
    // path, so it changes requests but does not reject them.
    if (redirect) CameraRequest::SetDescriptor(request, &CameraKinds::Fallback);
    // A mode-bound request is sent to the fallback only while its testByte is 0; otherwise it
    // keeps its kind.
    if (IsKind(request->descriptor, CameraKinds::ModeBound) && request->testByte == 0) {
        CameraRequest::SetDescriptor(request, &CameraKinds::Fallback);
    }
    return true;
}

void RefreshModeBoundRequest(CameraContext* context) {
    ViewOverrideSlot* slot = ViewOverride::GetSlot(context->playerIndex);
    if (slot == nullptr) return;
    const uint64_t m = GetViewControlMode(context->playerIndex);
    if (m == slot->lastControlMode) return;
    // Stored before the tests below, so each change is handled once. A change seen while another
    // kind of camera is active, or while the bound camera is busy, is not taken up again later.
    slot->lastControlMode = m;
    EngineCamera* active = CameraContext::GetActiveCamera(context);
    if (active == nullptr || !IsKind(active->kind, CameraKinds::ModeBound)) return;
    const ModeBoundCamera* bound = ModeBoundCamera::Cast(active);
    if (bound == nullptr || ModeBoundCamera::IsBusy(bound)) return;
    if (active->followedEntity.Resolve() == nullptr) return;
    CameraRequest request{};
    // Kind and target come from the active camera, so the same kind is asked for again on the same
    // entity, now under the new control mode.
    request.descriptor = active->kind;
    request.name = kModeBoundRequestName;
    request.target = active->followedEntity;
    request.values[0] = kModeBoundValues[0];
    request.values[1] = kModeBoundValues[1];
    request.marker = kUnsetMarker;
    request.vector = kModeBoundVector;
    request.requestFlags = 256;
    CameraContext::PushRequest(context, request);
}

// ---- look locks ----

ClassDescriptor* LookBlockerClasses::Blocker(int32_t index) {
    return RegisteredClass(&g_blockers[index], HashTypeName(kBlockerNames[index]));
}

ClassDescriptor* LookBlockerClasses::Conditional() {
    return RegisteredClass(&g_conditional, HashTypeName("LookBlockerConditional"));
}

ClassDescriptor* LookBlockerClasses::Exempt() {
    return RegisteredClass(&g_exempt, HashTypeName("LookBlockerExempt"));
}

namespace {
ClassDescriptor* LookLockClass() {
    return RegisteredClass(&g_lookLock, kLookLockTypeHash);
}

// Registered at start-up like every class.
const bool kLookClassesRegistered = [] {
    CameraKinds::PreferredClass();
    for (int32_t i = 0; i < 4; ++i) LookBlockerClasses::Blocker(i);
    LookBlockerClasses::Conditional();
    LookBlockerClasses::Exempt();
    LookLockClass();
    return true;
}();
}  // namespace

bool IsLookBlockerEntity(const WorldEntity* entity) {
    if (entity == nullptr) return false;
    for (int32_t i = 0; i < 4; ++i) {
        if (Carries(entity, LookBlockerClasses::Blocker(i))) return true;
    }
    // The fifth class blocks only without the exempt class, while the four classes above block
    // even when the entity carries it.
    return Carries(entity, LookBlockerClasses::Conditional()) &&
           !Carries(entity, LookBlockerClasses::Exempt());
}

bool ViewHasLookBlocker(int32_t view) {
    const CameraContext* context = GetViewCameraContext(view);
    if (context == nullptr) return false;
    for (int32_t i = 0; i < context->entityCount; ++i) {
        if (Counts(context->entities[i]) && IsLookBlockerEntity(context->entities[i].Resolve())) return true;
    }
    return false;
}

bool IsViewLookLocked(int32_t view) {
    const CameraContext* context = GetViewCameraContext(view);
    if (context == nullptr) return false;
    const TypeRecord* lock = TypeRegistry::RecordOf(LookLockClass());
    for (int32_t i = 0; i < context->entityCount; ++i) {
        // Counts must come first: it proves that the handle resolves, and the result is
        // dereferenced without another test. The type record must be the lock's own, whereas the
        // blocker test asks IsOfClass.
        if (Counts(context->entities[i]) && context->entities[i].Resolve()->typeRecord == lock) return true;
    }
    return false;
}

int32_t GetEntityActivity(const WorldEntity* entity) {
    for (const ActivityEntry& entry : g_activity) {
        // Unused entries have a null slot and are skipped. An entity without an entry answers 0,
        // the same as one whose count is 0.
        if (entry.handle.slot != nullptr && entry.handle.Resolve() == entity) return entry.count;
    }
    return 0;
}

void SetEntityActivity(const WorldEntity* entity, int32_t count) {
    ActivityEntry* free = nullptr;
    for (ActivityEntry& entry : g_activity) {
        if (entry.handle.slot != nullptr && entry.handle.Resolve() == entity) {
            entry.count = count;
            return;
        }
        // The first free entry is only remembered while the search goes on, since the entity may
        // have an entry further along and must not get a second one.
        if (free == nullptr && entry.handle.Resolve() == nullptr) free = &entry;
    }
    // With all 64 entries held by live entities, a new entity's count is not stored and it keeps
    // reading as 0.
    if (free != nullptr) *free = ActivityEntry{EntityHandle::FromEntity(entity), count};
}
