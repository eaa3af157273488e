/*
 * Keeps an active camera for each view and runs it once per frame. Requests reach a view's waiting
 * list by a direct push or from start-up data that falls due on a frame number. Step drains that
 * list, and each request the hooks accept builds, activates and installs a camera, after which the
 * active camera is updated and evaluated and its view is published. Contexts, tallies, kinds and
 * effects are file-level tables of fixed size with no locking, so calls must come from one thread
 * at a time. Kinds and hooks have to be in place before the Step that applies a request relying on
 * them.
 */
#include "engine/camera/camera_system.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/core/run_summary.h"
#include "engine/data/data_loader.h"
#include "engine/memory/memory.h"
#include "engine/platform/input_system.h"
#include "engine/world/registered_class.h"
#include "engine/world/world.h"

namespace {

constexpr int32_t kKindCapacity = 64;

// Holds the registered pointers themselves, not copies, so a descriptor must outlive its
// registration. The table and its count are constant-initialised, so Register also works while
// another source file's statics are still being constructed.
const CameraKindDescriptor* g_kinds[kKindCapacity] = {};
int32_t g_kindCount = 0;
CameraContext g_contexts[kCameraViewCount] = {};
EntityHandle g_viewCharacters[kCameraViewCount] = {};
int32_t g_viewMode = 0;
uint64_t g_controlModes[kCameraViewCount] = {};
bool g_viewTests[kCameraViewCount] = {};
uint32_t g_nextCameraId = 1;

// Signed views are cast to unsigned before they come here, which lets one comparison reject
// negatives too: -1 becomes 4294967295 and fails against 2.
bool ValidView(uint32_t view) {
    return view < static_cast<uint32_t>(kCameraViewCount);
}

// The most parameter bytes a kind may ask its cameras to be activated with.
constexpr size_t kParamsCapacity = 512;

struct TouchEntry {
    uint64_t entry;
    int32_t count;
};
constexpr int32_t kTouchCapacity = 32;
TouchEntry g_touches[kTouchCapacity] = {};
int32_t g_touchCount = 0;

// One item read by LoadRequests. Kind and target stay as hash and id and are looked up on the due
// frame, so neither has to exist at load time.
struct DataRequest {
    int64_t frame;
    int32_t view;
    uint64_t kind;
    uint64_t target;  // a script id; 0 follows the view's character
};
std::vector<DataRequest> g_dataRequests;

// The cameras the system built (a camera set active from outside is not the system's to free).
EngineCamera* g_built[kCameraViewCount] = {};
// A view's entry keeps its last published value while the view has no active camera. LoadRequests
// sets the entries back to unpublished.
ViewCameraState g_viewStates[kCameraViewCount] = {};

EngineEffectRecord g_effectRecord = {1.0f};
EngineEffectRequest g_started[EngineEffect::kStartedCapacity] = {};
int32_t g_startedCount = 0;

CameraRequestHooks g_hooks = {};
CameraSystemCounts g_counts = {};
// The name pointer is stored as given, so the text must stay valid as long as the summary can be
// described.
struct ClassName {
    uint64_t typeHash;
    const char* name;
};
constexpr int32_t kNameCapacity = 32;
ClassName g_names[kNameCapacity] = {};
int32_t g_nameCount = 0;

const char* NameOf(uint64_t typeHash) {
    for (int32_t i = 0; i < g_nameCount; ++i) {
        if (g_names[i].typeHash == typeHash) return g_names[i].name;
    }
    return nullptr;
}

// The tally of the class, added when there is room; null when there is none.
CameraSystemCounts::ClassCount* ClassTally(uint64_t typeHash) {
    // The name is looked up once, when the tally is created, so a class named after its first
    // tally still shows as its hash. Once 16 classes are tallied a further class gets null and
    // goes uncounted here, while the overall totals still include it.
    for (int32_t i = 0; i < g_counts.classCount; ++i) {
        if (g_counts.classes[i].typeHash == typeHash) return &g_counts.classes[i];
    }
    if (g_counts.classCount == CameraSystemCounts::kClassCapacity) return nullptr;
    CameraSystemCounts::ClassCount& tally = g_counts.classes[g_counts.classCount++];
    tally = {typeHash, NameOf(typeHash), 0, 0};
    return &tally;
}

// The kind's default parameters copied into `block` (the engine layer's defaults when the kind
// has none of its own), with the request's target. A kind's record begins with the engine
// layer's, so the copy (which brings the whole record to life) is read through it.
CameraStartParams* BuildParams(uint8_t* block, const CameraKindDescriptor* kind,
                               const CameraRequest& request) {
    // A kind's own record is used only if it is at least as large as the engine layer's part and
    // fits the block. With a null, shorter or oversized record the camera starts from the plain
    // defaults instead.
    const bool ownDefaults = kind->data != nullptr && kind->dataSize >= sizeof(CameraStartParams) &&
                             kind->dataSize <= kParamsCapacity;
    CameraStartParams* params = nullptr;
    if (ownDefaults) {
        // The full dataSize is copied, not just the engine layer's part, so a derived camera can
        // read its own fields behind the base ones.
        std::memcpy(block, kind->data, kind->dataSize);
        params = std::launder(reinterpret_cast<CameraStartParams*>(block));
    } else {
        params = ::new (block) CameraStartParams();
    }
    // Written after the copy so that the request's target replaces whatever target the default
    // record carried.
    params->target = request.target;
    return params;
}

// Answers null for a missing kind, a kind without a class hash or a factory that made nothing, and
// the caller counts each of these as failed. The kind and view are set here because the factory is
// given only the class hash.
EngineCamera* BuildCamera(const CameraKindDescriptor* kind, uint32_t view) {
    if (kind == nullptr || kind->classTypeHash == 0) return nullptr;
    auto* camera = static_cast<EngineCamera*>(TypeRegistry::Create(kind->classTypeHash));
    if (camera == nullptr) return nullptr;
    camera->kind = kind;
    camera->viewIndex = view;
    // A class that set its own record while being constructed keeps it; otherwise the record filed
    // under the kind's hash is used.
    if (camera->typeRecord == nullptr)
        camera->typeRecord = TypeRegistry::RecordOf(TypeRegistry::Find(kind->classTypeHash));
    return camera;
}

// Counts the request, asks both hooks, then builds and activates the new camera before it touches
// the old one. A refused or failed request therefore leaves the active camera in place. Each
// request ends as exactly one of refused, failed, cut or blend, so those four counts add up to the
// request count.
void ApplyRequest(CameraContext* context, CameraRequest* request) {
    ++g_counts.requests;
    EngineCamera* current = context->activeCamera;
    // The filter runs first because it may change the request's kind; mayReplace and the build
    // below must see the kind it settled on.
    if (g_hooks.filter != nullptr && !g_hooks.filter(request, false)) {
        ++g_counts.refused;
        return;
    }
    if (g_hooks.mayReplace != nullptr && !g_hooks.mayReplace(context, request, current)) {
        ++g_counts.refused;
        return;
    }
    EngineCamera* camera = BuildCamera(request->descriptor, static_cast<uint32_t>(context->playerIndex));
    if (camera == nullptr) {
        ++g_counts.failed;
        return;
    }
    // The parameters live on this stack frame, so a camera must copy what it wants to keep before
    // Activate returns. The alignment leaves room for records with vector members.
    alignas(32) uint8_t block[kParamsCapacity];
    CameraActivation result{};
    camera->Activate(&result, BuildParams(block, request->descriptor, *request));
    // The new camera learns which registry entry it serves.
    camera->Notify(request->descriptor->name, static_cast<uint64_t>(context->playerIndex), 0, 0);
    // The camera's own answer decides the count: a transition time of exactly 0 is a cut, anything
    // else a blend.
    ++(result.transitionTime == 0 ? g_counts.cuts : g_counts.blends);
    if (CameraSystemCounts::ClassCount* tally = ClassTally(request->descriptor->classTypeHash)) ++tally->made;
    const int32_t view = context->playerIndex;
    // The old camera is freed only if the system built it; one installed through SetActiveCamera
    // belongs to its owner. This comes after Activate and Notify, so during those calls the
    // context still names the old camera and it can still be read.
    if (current != nullptr && current == g_built[view]) delete current;
    g_built[view] = camera;
    context->activeCamera = camera;
}

// Moves the data requests of this exact frame number into their views' lists. Entries are not
// removed once pushed, so stepping the same number again pushes them again.
void PushDueDataRequests(int64_t frameNumber) {
    for (const DataRequest& due : g_dataRequests) {
        if (due.frame != frameNumber) continue;
        CameraContext* context = GetViewCameraContext(due.view);
        CameraRequest request{};
        request.descriptor = CameraKindRegistry::Find(due.kind);
        // The target is looked up now, on the due frame, so the request follows whoever the view's
        // character is at this moment.
        const WorldEntity* target = due.target != 0 ? World::FindEntityById(due.target)
                                                    : GetViewCharacter(static_cast<uint32_t>(due.view));
        EntityHandle::FromEntity(&request.target, target);
        // An unknown kind never reaches ApplyRequest, so it is counted here as both requested and
        // failed to keep the totals adding up.
        if (request.descriptor == nullptr) {
            ++g_counts.requests;
            ++g_counts.failed;
            continue;
        }
        CameraContext::PushRequest(context, request);
    }
}

std::string DescribeCameras() {
    return CameraSystem::Describe();
}

const RunSummary::Registration kCameraSummary{"cameras", &DescribeCameras};

}  // namespace

// Gives the first stick component as stored, sign included; no length is computed. A null input or
// an unknown view reads as a stick at rest.
float Input::GetCameraStickMagnitude(const CameraInput* input, uint32_t view) {
    return input != nullptr && ValidView(view) ? input->stick[view][0] : 0.0f;
}

float Input::GetCameraStickSecondary(const CameraInput* input, uint32_t view) {
    return input != nullptr && ValidView(view) ? input->stick[view][1] : 0.0f;
}

void Input::ReadCameraInput(CameraInput* input) {
    for (int32_t view = 0; view < kCameraViewCount; ++view) {
        const PadState& pad = InputSystem::Device(view)->last;
        input->stick[view][0] = pad.sticks[0][2];
        input->stick[view][1] = pad.sticks[0][3];
    }
}

// Sets every field, because RunFrame hands in a context it has not initialised.
void CameraFrameContext::Init(CameraFrameContext* context) {
    CameraView::InitDefault(&context->view);
    context->cut = 0;
    context->input = CameraInput{};
    context->blendWeight = 1.0f;
    context->overrideOn = 0;
    context->overrideValue = 0.0f;
    context->flags[0] = context->flags[1] = 0;
}

void CameraFrameContext::Assign(CameraFrameContext* destination, const CameraFrameContext* source) {
    if (destination != source) *destination = *source;
}

bool CameraKindRegistry::Register(CameraKindDescriptor* descriptor) {
    // The null test must come first, since Find is given the descriptor's name.
    if (descriptor == nullptr || g_kindCount == kKindCapacity || Find(descriptor->name) != nullptr)
        return false;
    g_kinds[g_kindCount++] = descriptor;
    return true;
}

const CameraKindDescriptor* CameraKindRegistry::Find(uint64_t name) {
    for (int32_t i = 0; i < g_kindCount; ++i) {
        if (g_kinds[i]->name == name) return g_kinds[i];
    }
    return nullptr;
}

int32_t CameraKindRegistry::Count() {
    return g_kindCount;
}

void CameraRequest::SetDescriptor(CameraRequest* request, const CameraKindDescriptor* descriptor) {
    request->descriptor = descriptor;
}

// Overwrites only what the tree provides, so defaults have to be in the settings before the call.
// A null tree changes nothing.
void EngineCameraSettings::ReadSettings(EngineCameraSettings* settings, const PropertyTree* source) {
    if (source == nullptr) return;
    settings->fieldOfView = static_cast<float>(
        source->GetFloat(HashName64(std::string_view("FieldOfView")), settings->fieldOfView));
    const PropertyTree* start = source->GetTree(HashName64(std::string_view("StartVector")));
    if (start == nullptr || !start->IsList()) return;
    float* components[3] = {&settings->startVector.x, &settings->startVector.y, &settings->startVector.z};
    // A short list fills the leading components and extra elements are ignored: [1, 2] sets x and
    // y and leaves z. An element that is neither float nor integer leaves its component alone, and
    // w is never touched.
    for (size_t i = 0; i < 3 && i < start->Count(); ++i) {
        const PropertyValue* value = start->At(i);
        if (value->kind == PropertyKind::kFloat) *components[i] = static_cast<float>(value->floatValue);
        if (value->kind == PropertyKind::kInt) *components[i] = static_cast<float>(value->intValue);
    }
}

ClassDescriptor* EngineCamera::Descriptor() {
    // The lambda returns no object, so the base has a filed type hash but nothing that builds a
    // plain base camera.
    return FiledDescriptor<EngineCamera>({kTypeHash, 0, [](void*, void*) -> void* { return nullptr; }, 0});
}

static const ClassDescriptor* const kEngineCameraDescriptor = EngineCamera::Descriptor();

// Ids start at 1 and keep rising across test resets, so a camera built after a reset does not
// reuse an earlier id.
EngineCamera::EngineCamera() : id(g_nextCameraId++) {
    CameraView::InitDefault(&lastView);
}

EngineCamera::~EngineCamera() = default;

// The virtual destructor makes the compiler pass the size of the most derived class, so the whole
// block is returned. Every camera must come from a matching 32-byte aligned allocation.
void EngineCamera::operator delete(void* block, size_t size) {
    MemFreeAligned(block, size, 32);
}

// The parameters go unused here; a derived class that calls this first gets a valid cut to adjust.
CameraActivation* EngineCamera::Activate(CameraActivation* result, const CameraStartParams*) {
    ++activations;
    CameraActivation::InitStandard(result, 0);
    return result;
}

uint8_t EngineCamera::Query(uint64_t view, uint64_t, uint64_t) {
    // The index is widened for the comparison, so a value such as 0x100000000 does not pass for
    // view 0.
    return view == viewIndex ? 1 : 0;
}

void EngineCamera::Notify(uint64_t, uint64_t, uint64_t, uint64_t) {
    ++notifications;
}

void EngineCamera::Update(const CameraFrameContext*) {}

// The base camera passes the frame's view through unchanged.
CameraView* EngineCamera::Evaluate(CameraView* out, const CameraFrameContext* context) {
    *out = context->view;
    lastView = *out;
    return out;
}

void EngineCamera::HandleMessage(uint64_t, const Vec4*, int32_t) {
    ++messagesHandled;
}

int32_t EngineCamera::Relocate(ptrdiff_t, const void*, const void*) {
    return 0;
}

void CameraLookNotify::Tell(CameraLookNotify* notify, const Vec4& point) {
    notify->point = point;
    ++notify->told;
}

bool EngineCamera::IsSameView(const EngineCamera* camera, uint32_t viewIndex) {
    return camera != nullptr && camera->viewIndex == viewIndex;
}

Transform* CameraEffects::ApplyToView(CameraEffectState*, uint32_t, Transform* transform, float, int32_t) {
    return transform;
}

float CameraEffects::ApplyToFieldOfView(CameraEffectState*, uint32_t, float fieldOfView, float) {
    return fieldOfView;
}

EngineCamera* CameraContext::GetActiveCamera(const CameraContext* context) {
    return context != nullptr ? context->activeCamera : nullptr;
}

void CameraContext::SetActiveCamera(CameraContext* context, EngineCamera* camera) {
    context->activeCamera = camera;
}

bool CameraContext::AddEntity(CameraContext* context, const EntityHandle& handle) {
    if (context->entityCount == kEntityCapacity) return false;
    context->entities[context->entityCount++] = handle;
    return true;
}

// Answers false and stores nothing while 8 requests are already waiting. The default location
// argument is evaluated at the call, so it names the pushing code.
bool CameraContext::PushRequest(CameraContext* context, const CameraRequest& request,
                                std::source_location loc) {
    if (context->requestCount == kRequestCapacity) return false;
    CameraRequest& kept = context->requests[context->requestCount++];
    kept = request;
    // Set after the copy, which would otherwise bring along the location held in the caller's
    // request.
    kept.pushedAt = loc;
    return true;
}

int32_t GetPrimaryViewIndex() {
    return 0;
}

ViewCameraState* GetViewCameraState(int32_t view) {
    return view >= 0 && view < kCameraViewCount ? &g_viewStates[view] : nullptr;
}

CameraContext* GetViewCameraContext(int32_t view) {
    if (view < 0 || view >= kCameraViewCount) return nullptr;
    // Contexts start zeroed and a reset zeroes them again, so the index is written on every
    // lookup. ApplyRequest picks the view by it: without this line, view 1's cameras would be
    // built for view 0.
    g_contexts[view].playerIndex = view;
    return &g_contexts[view];
}

// Relocate is called on the copy, whose copied virtual table pointer selects the derived class's
// version. With the old block at 0x1000 and the new one at 0x1800, delta is 0x800 and an inner
// pointer 0x1010 has to become 0x1810. The blocks must not overlap, because memcpy does not allow
// it.
EngineCamera* RelocateCamera(EngineCamera* camera, size_t size, void* destination) {
    auto* oldBegin = reinterpret_cast<uint8_t*>(camera);
    std::memcpy(destination, static_cast<void*>(oldBegin), size);
    auto* moved = reinterpret_cast<EngineCamera*>(destination);
    const ptrdiff_t delta = static_cast<uint8_t*>(destination) - oldBegin;
    moved->Relocate(delta, oldBegin, oldBegin + size);
    return moved;
}

WorldEntity* GetViewCharacter(uint32_t view) {
    if (!ValidView(view)) return nullptr;
    // A handle that has been set decides alone: view 0 gets what it resolves to, with no fall back
    // to the player character.
    if (g_viewCharacters[view].slot != nullptr) return g_viewCharacters[view].Resolve();
    return view == 0 ? GetPlayerCharacter() : nullptr;
}

void SetViewCharacter(uint32_t view, WorldEntity* character) {
    if (ValidView(view)) EntityHandle::FromEntity(&g_viewCharacters[view], character);
}

int32_t GetEngineViewMode() {
    return g_viewMode;
}

void SetEngineViewMode(int32_t mode) {
    g_viewMode = mode;
}

bool GetViewTest(uint32_t view) {
    return ValidView(view) && g_viewTests[view];
}

void SetViewTest(uint32_t view, bool on) {
    if (ValidView(view)) g_viewTests[view] = on;
}

uint64_t GetViewControlMode(int32_t player) {
    return player >= 0 && player < kCameraViewCount ? g_controlModes[player] : 0;
}

void SetViewControlMode(int32_t player, uint64_t mode) {
    if (player >= 0 && player < kCameraViewCount) g_controlModes[player] = mode;
}

// Times are 64-bit fixed point with whole seconds in the upper 32 bits: 2 becomes 0x200000000,
// which TransitionSeconds divides by 4294967296 to give 2.0. The unsigned casts keep a negative
// count from being shifted as a signed number; -1 still reads back as -1.0.
void CameraActivation::InitStandard(CameraActivation* result, int32_t wholeSeconds) {
    *result = CameraActivation{};
    result->transitionTime =
        static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(wholeSeconds)) << 32);
    result->secondTime =
        static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(kStandardSecondWord)) << 32);
    result->unsetValues[0] = result->unsetValues[1] = -1.0f;
    result->count = 1;
}

double CameraActivation::TransitionSeconds(const CameraActivation* result) {
    return static_cast<double>(result->transitionTime) / 4294967296.0;
}

EngineEffectRecord* EngineEffect::GlobalRecord() {
    return &g_effectRecord;
}

// Clears the whole request, so it must come before Start and before any field is set by hand. The
// weight is taken now, and later changes to the record do not reach this request.
void EngineEffect::Prepare(EngineEffectRequest* request, const EngineEffectRecord* record) {
    *request = EngineEffectRequest{};
    request->weight = record != nullptr ? record->weight : 0.0f;
    request->prepared = 1;
}

bool EngineEffect::Start(EngineEffectRequest* request, uint64_t name, int32_t value, float scale,
                         const int32_t range[2]) {
    if (request->prepared == 0 || g_startedCount == kStartedCapacity) return false;
    request->name = name;
    request->value = value;
    request->scale = scale;
    request->range[0] = range[0];
    request->range[1] = range[1];
    // A copy is kept, so the caller may reuse or drop its request afterwards. Entries stay until
    // the test reset, and the 33rd start is refused.
    g_started[g_startedCount++] = *request;
    return true;
}

int32_t EngineEffect::StartedCount() {
    return g_startedCount;
}

const EngineEffectRequest* EngineEffect::Started(int32_t index) {
    return index >= 0 && index < g_startedCount ? &g_started[index] : nullptr;
}

// With 32 distinct entries in the table a new one is not recorded and its TouchCount stays 0,
// while known entries go on counting.
void CameraRegistry::Touch(uint64_t entry) {
    for (int32_t i = 0; i < g_touchCount; ++i) {
        if (g_touches[i].entry != entry) continue;
        ++g_touches[i].count;
        return;
    }
    if (g_touchCount < kTouchCapacity) g_touches[g_touchCount++] = {entry, 1};
}

int32_t CameraRegistry::TouchCount(uint64_t entry) {
    for (int32_t i = 0; i < g_touchCount; ++i) {
        if (g_touches[i].entry == entry) return g_touches[i].count;
    }
    return 0;
}

void CameraSystem::SetRequestHooks(const CameraRequestHooks& hooks) {
    g_hooks = hooks;
}

void CameraSystem::NameCameraClass(uint64_t typeHash, const char* name) {
    // The first name given to a class stays.
    if (NameOf(typeHash) != nullptr || g_nameCount == kNameCapacity) return;
    g_names[g_nameCount++] = {typeHash, name};
}

void CameraSystem::Step(int64_t frameNumber, const CameraFrameContext* frame) {
    // Runs before the views are drained, so a data request is applied in the very frame it falls
    // due, behind requests already waiting.
    PushDueDataRequests(frameNumber);
    for (int32_t view = 0; view < kCameraViewCount; ++view) {
        CameraContext* context = GetViewCameraContext(view);
        // A request that applies may not push another this frame: the list is taken first.
        const int32_t waiting = context->requestCount;
        CameraRequest requests[CameraContext::kRequestCapacity];
        for (int32_t i = 0; i < waiting; ++i) requests[i] = context->requests[i];
        // Emptied before the requests are applied, so one pushed to this view meanwhile lands in
        // the cleared list and waits for the next Step. Clearing afterwards would lose it.
        context->requestCount = 0;
        for (int32_t i = 0; i < waiting; ++i) ApplyRequest(context, &requests[i]);
        EngineCamera* camera = context->activeCamera;
        if (camera == nullptr) continue;
        camera->Update(frame);
        CameraView evaluated{};
        camera->Evaluate(&evaluated, frame);
        // Stored here as well because an overriding Evaluate need not record its result itself.
        camera->lastView = evaluated;
        g_viewStates[view] = {evaluated, 1};
        // A camera set active from outside may have no kind; such cameras share the tally of hash
        // 0.
        const uint64_t typeHash = camera->kind != nullptr ? camera->kind->classTypeHash : 0;
        if (CameraSystemCounts::ClassCount* tally = ClassTally(typeHash)) ++tally->evaluations;
    }
}

// Both views are stepped with the same context; only the stick entries inside it are kept per
// view.
void CameraSystem::RunFrame(int64_t frameNumber) {
    CameraFrameContext frame;
    CameraFrameContext::Init(&frame);
    Input::ReadCameraInput(&frame.input);
    Step(frameNumber, &frame);
}

// Replaces the earlier list and unpublishes every view, even when the data has no
// "cameraRequests". A kind nobody registered is accepted here and shows up as a failed request on
// its frame.
int32_t CameraSystem::LoadRequests(const PropertyTree& root) {
    g_dataRequests.clear();
    for (auto& state : g_viewStates) state = ViewCameraState{};
    const PropertyValue* list = root.Find(HashName64(std::string_view("cameraRequests")));
    if (list == nullptr) return 0;
    if (list->kind != PropertyKind::kList) {
        LogToChannel(1, "camera requests: \"cameraRequests\" is not a list; no camera is requested");
        return 0;
    }
    for (size_t i = 0; i < list->tree->Count(); ++i) {
        const PropertyValue* item = list->tree->At(i);
        const PropertyTree* tree = item->kind == PropertyKind::kTree ? item->tree : nullptr;
        // Frame and view start at -1, so an item that is not an object or lacks either key fails
        // the range check below.
        DataRequest request{-1, -1, 0, 0};
        if (tree != nullptr) {
            request.frame = tree->GetInt(HashName64(std::string_view("frame")), -1);
            request.view = static_cast<int32_t>(tree->GetInt(HashName64(std::string_view("view")), -1));
            request.kind =
                HashName64(std::string_view(tree->GetText(HashName64(std::string_view("kind")), "")));
            request.target = static_cast<uint64_t>(tree->GetInt(HashName64(std::string_view("target")), 0));
        }
        if (request.frame < 0 || !ValidView(static_cast<uint32_t>(request.view))) {
            LogToChannel(
                1, "camera requests: item %zu names no frame of 0 or more and no view 0 or 1; skipped", i);
            continue;
        }
        g_dataRequests.push_back(request);
    }
    return static_cast<int32_t>(g_dataRequests.size());
}

// Only cameras the system built are freed. A camera installed from outside stays active, as its
// pointer differs from the built one.
void CameraSystem::ReleaseCameras() {
    for (int32_t view = 0; view < kCameraViewCount; ++view) {
        if (g_contexts[view].activeCamera == g_built[view]) g_contexts[view].activeCamera = nullptr;
        delete g_built[view];
        g_built[view] = nullptr;
    }
}

CameraSystemCounts CameraSystem::Read() {
    return g_counts;
}

// With 3 requests, 1 of them refused, and 2 cuts from a class named A evaluated 10 times, the line
// reads "3 requests (1 refused, 0 failed), 2 cuts and 0 transitions; evaluations: A 10 (2 made); 0
// effects started".
std::string CameraSystem::Describe() {
    const CameraSystemCounts& c = g_counts;
    if (c.requests == 0 && g_startedCount == 0) return "";
    std::string line = std::to_string(c.requests) + " requests (" + std::to_string(c.refused) + " refused, " +
                       std::to_string(c.failed) + " failed), " + std::to_string(c.cuts) + " cuts and " +
                       std::to_string(c.blends) + " transitions; evaluations:";
    for (int32_t i = 0; i < c.classCount; ++i) {
        const CameraSystemCounts::ClassCount& tally = c.classes[i];
        // The longest text is "0x", 16 digits and the terminator, 19 bytes in all.
        char hex[24];
        std::snprintf(hex, sizeof(hex), "0x%llx", static_cast<unsigned long long>(tally.typeHash));
        line += std::string(i == 0 ? " " : ", ") + (tally.name != nullptr ? tally.name : hex) + " " +
                std::to_string(tally.evaluations) + " (" + std::to_string(tally.made) + " made)";
    }
    if (c.classCount == 0) line += " none";
    return line + "; " + std::to_string(g_startedCount) + " effects started";
}

// Registered kinds, class names and the camera id counter keep their values.
void ResetCameraSystemForTests() {
    CameraSystem::ReleaseCameras();
    g_counts = CameraSystemCounts{};
    g_touchCount = 0;
    g_startedCount = 0;
    g_dataRequests.clear();
    for (auto& context : g_contexts) context = CameraContext{};
    for (auto& handle : g_viewCharacters) handle.Clear();
    for (auto& mode : g_controlModes) mode = 0;
    for (auto& test : g_viewTests) test = false;
    g_viewMode = 0;
}
