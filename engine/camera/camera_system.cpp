#include "engine/camera/camera_system.h"

#include <cstring>

#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/platform/input_system.h"
#include "engine/world/registered_class.h"
#include "engine/world/world.h"

namespace {

constexpr int32_t kKindCapacity = 64;

const CameraKindDescriptor* g_kinds[kKindCapacity] = {};
int32_t g_kindCount = 0;
CameraContext g_contexts[kCameraViewCount] = {};
EntityHandle g_viewCharacters[kCameraViewCount] = {};
int32_t g_viewMode = 0;
uint64_t g_controlModes[kCameraViewCount] = {};
bool g_viewTests[kCameraViewCount] = {};
uint32_t g_nextCameraId = 1;

bool ValidView(uint32_t view) {
    return view < static_cast<uint32_t>(kCameraViewCount);
}

}  // namespace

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

void EngineCameraSettings::ReadSettings(EngineCameraSettings* settings, const PropertyTree* source) {
    if (source == nullptr) return;
    settings->fieldOfView = static_cast<float>(
        source->GetFloat(HashName64(std::string_view("FieldOfView")), settings->fieldOfView));
    const PropertyTree* start = source->GetTree(HashName64(std::string_view("StartVector")));
    if (start == nullptr || !start->IsList()) return;
    float* components[3] = {&settings->startVector.x, &settings->startVector.y, &settings->startVector.z};
    for (size_t i = 0; i < 3 && i < start->Count(); ++i) {
        const PropertyValue* value = start->At(i);
        if (value->kind == PropertyKind::kFloat) *components[i] = static_cast<float>(value->floatValue);
        if (value->kind == PropertyKind::kInt) *components[i] = static_cast<float>(value->intValue);
    }
}

ClassDescriptor* EngineCamera::Descriptor() {
    return FiledDescriptor<EngineCamera>({kTypeHash, 0, [](void*, void*) -> void* { return nullptr; }, 0});
}

static const ClassDescriptor* const kEngineCameraDescriptor = EngineCamera::Descriptor();

EngineCamera::EngineCamera() : id(g_nextCameraId++) {
    CameraView::InitDefault(&lastView);
}

EngineCamera::~EngineCamera() = default;

void EngineCamera::Update(const CameraFrameContext*) {}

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

bool CameraContext::PushRequest(CameraContext* context, const CameraRequest& request,
                                std::source_location loc) {
    if (context->requestCount == kRequestCapacity) return false;
    CameraRequest& kept = context->requests[context->requestCount++];
    kept = request;
    kept.pushedAt = loc;
    return true;
}

CameraContext* GetViewCameraContext(int32_t view) {
    if (view < 0 || view >= kCameraViewCount) return nullptr;
    g_contexts[view].playerIndex = view;
    return &g_contexts[view];
}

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

void ResetCameraSystemForTests() {
    for (auto& context : g_contexts) context = CameraContext{};
    for (auto& handle : g_viewCharacters) handle.Clear();
    for (auto& mode : g_controlModes) mode = 0;
    for (auto& test : g_viewTests) test = false;
    g_viewMode = 0;
}
