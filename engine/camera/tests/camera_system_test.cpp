/*
 * Tests the camera system by pushing requests for a counting camera class, stepping the system and
 * then reading the active camera, the view's published state and the running counts. The fixture
 * resets the shared state around each test and installs two hooks that answer from globals, so a
 * test can refuse a request at either point. The class descriptor and the camera kinds are
 * registered during static initialisation, before the fixture builds the type registry. Activation
 * results, start defaults, effects, registry touches and the orbit camera are tested by direct
 * calls.
 */
#include "engine/camera/camera_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "engine/camera/engine_orbit_camera.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/data/tests/json_data.h"
#include "engine/memory/memory.h"
#include "engine/world/registered_class.h"

namespace {

constexpr uint64_t kCountingTypeHash = 0x7e57ca3e7a000001;
// Times are fixed point with 32 fraction bits: one second is 1 << 32, so 90 seconds show as 90 in
// the upper half.
constexpr int64_t kTicksPerSecond = int64_t{1} << 32;

// A camera that answers the transition it is told and counts its ends.
class CountingCamera : public EngineCamera {
public:
    static ClassDescriptor* Descriptor() {
        return FiledDescriptor<CountingCamera, EngineCamera>(
            {kCountingTypeHash, EngineCamera::kTypeHash, &Build, 0});
    }
    static void* Build(void*, void* place) {
        // A block handed in is used as it is, so it must be large enough and aligned for a
        // CountingCamera.
        void* block = place != nullptr ? place : MemAllocAligned(sizeof(CountingCamera), 32);
        std::memset(block, 0, sizeof(CountingCamera));
        return ::new (block) CountingCamera();
    }
    // Counting here is how the tests see that a replaced camera was really destroyed.
    ~CountingCamera() override { ++ended; }

    CameraActivation* Activate(CameraActivation* result, const CameraStartParams* params) override {
        EngineCamera::Activate(result, params);
        // Comes after the base call so that its result is the one that stands: `answer` is the
        // transition in seconds, where 0 is counted as a cut and 90 as a transition.
        CameraActivation::InitStandard(result, answer);
        activatedTarget = params->target;
        activatedProfile = params->profileKey;
        return result;
    }
    CameraView* Evaluate(CameraView* out, const CameraFrameContext* context) override {
        EngineCamera::Evaluate(out, context);
        // A fixed position that the request test looks for in the view's published state.
        out->transform.position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
        return out;
    }
    void Notify(uint64_t entry, uint64_t a, uint64_t b, uint64_t c) override {
        EngineCamera::Notify(entry, a, b, c);
        notifiedEntry = entry;
    }

    // Static, because the system builds the camera inside a step: a test sets the answer before
    // the camera exists and reads the ends after it is gone.
    static inline int32_t ended = 0;
    static inline int32_t answer = 0;
    EntityHandle activatedTarget;
    uint64_t activatedProfile = 0;
    uint64_t notifiedEntry = 0;
};

const ClassDescriptor* const kCountingDescriptor = CountingCamera::Descriptor();

// The profile key marks these defaults: a camera activated with 0x1234 was given the kind's own
// data, one with kDefaultProfileKey the engine's.
CameraStartParams g_kindDefaults = [] {
    CameraStartParams params;
    params.profileKey = 0x1234;
    return params;
}();
CameraKindDescriptor g_countingKind{HashName64(std::string_view("CountingCameraKind")),
                                    sizeof(CameraStartParams),
                                    &g_kindDefaults,
                                    0,
                                    2,
                                    nullptr,
                                    kCountingTypeHash};
// Too few bytes of its own to be start parameters: the engine layer's defaults serve.
CameraKindDescriptor g_shortDataKind{HashName64(std::string_view("ShortDataCameraKind")),
                                     4,
                                     &g_kindDefaults,
                                     0,
                                     2,
                                     nullptr,
                                     kCountingTypeHash};
// Names no camera class, so a request for it is counted as failed and leaves the active camera in
// place.
CameraKindDescriptor g_classlessKind{
    HashName64(std::string_view("ClasslessCameraKind")), 0, nullptr, 0, 2, nullptr, 0};
// Objects in one source file are initialised in the order they are defined, so this must stay
// below the three kinds whose addresses it registers.
const bool kKindsRegistered = CameraKindRegistry::Register(&g_countingKind) &&
                              CameraKindRegistry::Register(&g_classlessKind) &&
                              CameraKindRegistry::Register(&g_shortDataKind);

// The answers the two hooks give; a test changes them and SetUp puts both back to true.
bool g_filterAnswer = true;
bool g_replaceAnswer = true;
bool Filter(CameraRequest*, bool) {
    return g_filterAnswer;
}
bool MayReplace(const CameraContext*, const CameraRequest*, const EngineCamera*) {
    return g_replaceAnswer;
}

class CameraSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        TypeRegistry::Build();
        ResetCameraSystemForTests();
        CountingCamera::ended = 0;
        CountingCamera::answer = 0;
        g_filterAnswer = g_replaceAnswer = true;
        CameraSystem::SetRequestHooks({&Filter, &MayReplace});
        CameraFrameContext::Init(&frame_);
    }
    void TearDown() override {
        ResetCameraSystemForTests();
        // Takes Filter and MayReplace out again, so they are not left installed for tests outside
        // this fixture.
        CameraSystem::SetRequestHooks({});
    }

    // Only queues the request; the camera appears at the next Step. A failed ASSERT_TRUE leaves
    // this helper alone, so the test is marked failed but goes on.
    void Request(int32_t view, const CameraKindDescriptor* kind, const EntityHandle& target = {}) {
        CameraRequest request{};
        request.descriptor = kind;
        request.target = target;
        ASSERT_TRUE(CameraContext::PushRequest(GetViewCameraContext(view), request));
    }
    // The cast is unchecked. It holds because each kind here that names a class names
    // CountingCamera; a view without a camera gives null.
    CountingCamera* Active(int32_t view) {
        return static_cast<CountingCamera*>(CameraContext::GetActiveCamera(GetViewCameraContext(view)));
    }

    ScopedAssertThrow assertThrow_;
    CameraFrameContext frame_;
};

TEST(CameraActivation, TheStandardResultKeepsWholeSecondsInTheUpperHalves) {
    CameraActivation result{};
    // Filled with a pattern first, so a field that InitStandard did not write would show up below.
    std::memset(&result, 0x5a, sizeof(result));
    CameraActivation::InitStandard(&result, 90);
    EXPECT_EQ(result.transitionTime, 90 * kTicksPerSecond);
    EXPECT_EQ(result.secondTime, -300 * kTicksPerSecond);
    EXPECT_EQ(result.unsetValues[0], -1.0f);
    EXPECT_EQ(result.unsetValues[1], -1.0f);
    EXPECT_EQ(result.count, 1u);
    for (uint8_t byte : result.lens) EXPECT_EQ(byte, 0);
    for (uint8_t flag : result.flags) EXPECT_EQ(flag, 0);
    EXPECT_EQ(CameraActivation::TransitionSeconds(&result), 90.0);
}

TEST(CameraStartParams, TheEngineLayerStartsFromItsDefaults) {
    const CameraStartParams params;
    EXPECT_EQ(params.profileKey, CameraStartParams::kDefaultProfileKey);
    EXPECT_EQ(params.fieldOfView, CameraStartParams::kUnsetFieldOfView);
    EXPECT_EQ(params.bytes[0], 0);
    EXPECT_EQ(params.bytes[1], 1);
    EXPECT_EQ(params.startView.rotation.w, 1.0f);
    EXPECT_FALSE(params.target.IsSet());
    EXPECT_EQ(params.startViewValid, 0);
}

TEST_F(CameraSystemTest, ARequestBuildsActivatesAndEvaluatesACameraOfItsKind) {
    WorldEntity target;
    // A transition of 90 seconds makes both requests of this test count as blends and neither as a
    // cut.
    CountingCamera::answer = 90;
    Request(1, &g_countingKind, target.GetHandle());
    CameraSystem::Step(0, &frame_);

    CountingCamera* camera = Active(1);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(Active(0), nullptr);
    EXPECT_EQ(camera->viewIndex, 1u);
    EXPECT_EQ(camera->kind, &g_countingKind);
    EXPECT_TRUE(IsOfClass(camera->typeRecord, CountingCamera::Descriptor()));
    // Activated once with the kind's defaults and the request's target, told its entry.
    EXPECT_EQ(camera->activations, 1u);
    EXPECT_EQ(camera->activatedProfile, 0x1234u);
    EXPECT_EQ(camera->activatedTarget.Resolve(), &target);
    EXPECT_EQ(camera->notifiedEntry, g_countingKind.name);
    // Its view is the view's published state.
    EXPECT_EQ(GetViewCameraState(1)->published, 1);
    EXPECT_EQ(GetViewCameraState(1)->view.transform.position.y, 2.0f);
    EXPECT_EQ(GetViewCameraState(0)->published, 0);
    EXPECT_EQ(GetViewCameraContext(1)->requestCount, 0);

    Request(1, &g_shortDataKind, target.GetHandle());
    CameraSystem::Step(1, &frame_);
    EXPECT_EQ(Active(1)->activatedProfile, CameraStartParams::kDefaultProfileKey);
    const CameraSystemCounts counts = CameraSystem::Read();
    EXPECT_EQ(counts.requests, 2);
    EXPECT_EQ(counts.blends, 2);
    EXPECT_EQ(counts.cuts, 0);
    ASSERT_EQ(counts.classCount, 1);
    // Both kinds share one class, so their cameras add up in one record: two made, each evaluated
    // in the one step that built it.
    EXPECT_EQ(counts.classes[0].made, 2);
    EXPECT_EQ(counts.classes[0].evaluations, 2);
}

TEST_F(CameraSystemTest, ANewCameraReleasesTheOneItReplacesButNotOneSetFromOutside) {
    Request(0, &g_countingKind);
    CameraSystem::Step(0, &frame_);
    CountingCamera* first = Active(0);
    Request(0, &g_countingKind);
    CameraSystem::Step(1, &frame_);
    // The first camera has been destroyed by now, so its pointer may be compared but not followed.
    EXPECT_NE(Active(0), first);
    EXPECT_EQ(CountingCamera::ended, 1);
    // With an answer of 0 both activations are cuts, the first included, although it had no camera
    // to replace.
    EXPECT_EQ(CameraSystem::Read().cuts, 2);

    // A camera the system did not build stays its owner's.
    alignas(32) uint8_t block[sizeof(CountingCamera)];
    auto* outside = static_cast<CountingCamera*>(CountingCamera::Build(nullptr, block));
    // The reset ends the second camera the system built, which brings the count to 2 before the
    // outside camera is set.
    ResetCameraSystemForTests();
    EXPECT_EQ(CountingCamera::ended, 2);
    CameraContext::SetActiveCamera(GetViewCameraContext(0), outside);
    Request(0, &g_countingKind);
    CameraSystem::Step(2, &frame_);
    // Still 2: replacing the outside camera did not end it.
    EXPECT_EQ(CountingCamera::ended, 2);
    EXPECT_NE(Active(0), outside);
    // The camera lives in a stack block, so its destructor is called by hand, while the block
    // still exists, and no memory is freed.
    outside->~CountingCamera();
}

TEST_F(CameraSystemTest, RefusedAndClasslessRequestsLeaveTheActiveCamera) {
    Request(0, &g_countingKind);
    CameraSystem::Step(0, &frame_);
    CountingCamera* kept = Active(0);

    // The expected counts are running totals, not the change of one case: the filter's refusal
    // makes 1, the replacement hook's makes 2, and the classless kind keeps 2 and adds the only
    // failure.
    struct Case {
        bool filter, replace;
        const CameraKindDescriptor* kind;
        int32_t refused, failed;
    };
    for (const Case& k : {Case{false, true, &g_countingKind, 1, 0}, Case{true, false, &g_countingKind, 2, 0},
                          Case{true, true, &g_classlessKind, 2, 1}}) {
        g_filterAnswer = k.filter;
        g_replaceAnswer = k.replace;
        Request(0, k.kind);
        CameraSystem::Step(1, &frame_);
        EXPECT_EQ(Active(0), kept);
        EXPECT_EQ(CameraSystem::Read().refused, k.refused);
        EXPECT_EQ(CameraSystem::Read().failed, k.failed);
    }
    EXPECT_EQ(CountingCamera::ended, 0);
    // The accepted request and the three cases: refused and failed requests are counted as
    // requests too.
    EXPECT_EQ(CameraSystem::Read().requests, 4);
}

TEST_F(CameraSystemTest, TheDatasRequestsArePushedInTheirFrames) {
    JsonData data("requests.json", R"({"cameraRequests": [
        {"frame": 3, "view": 1, "kind": "CountingCameraKind"},
        {"frame": 5, "view": 0, "kind": "NoSuchKind"},
        {"frame": -1, "view": 0, "kind": "CountingCameraKind"},
        {"frame": 4, "view": 2, "kind": "CountingCameraKind"},
        7
    ]})");
    ASSERT_NE(data.Root(), nullptr);
    // Two of the five entries load; the negative frame, the view 2 and the bare number are
    // dropped. An unknown kind still loads and only counts as failed once it is requested.
    EXPECT_EQ(CameraSystem::LoadRequests(*data.Root()), 2);
    WorldEntity character;
    // The loaded requests name no target, so the view's character has to be set before frame 3 for
    // the camera to receive it.
    SetViewCharacter(1, &character);
    CameraSystem::NameCameraClass(kCountingTypeHash, "counting");

    // Frames 0 to 2 lie before the first request's frame, so view 1 must still be without a
    // camera.
    for (int64_t frame = 0; frame < 3; ++frame) CameraSystem::Step(frame, &frame_);
    EXPECT_EQ(Active(1), nullptr);
    CameraSystem::Step(3, &frame_);
    ASSERT_NE(Active(1), nullptr);
    EXPECT_EQ(Active(1)->activatedTarget.Resolve(), &character) << "the view's character, without a target";
    // Evaluates the camera of view 1 a second time and pushes the request of the unknown kind.
    CameraSystem::Step(5, &frame_);
    EXPECT_EQ(CameraSystem::Read().requests, 2);
    EXPECT_EQ(CameraSystem::Read().failed, 1);
    // The one camera was evaluated in frames 3 and 5, hence 2 evaluations for 1 made; it is listed
    // under the name given to its class above.
    EXPECT_EQ(
        CameraSystem::Describe(),
        "2 requests (0 refused, 1 failed), 1 cuts and 0 transitions; evaluations: counting 2 (1 made); 0 "
        "effects started");
}

TEST_F(CameraSystemTest, NothingIsSaidOfARunWithoutCamerasOrEffects) {
    EXPECT_EQ(CameraSystem::Describe(), "");
}

TEST_F(CameraSystemTest, OnlyAPreparedEffectStarts) {
    const int32_t range[2] = {0, 30};
    EngineEffectRequest request{};
    // An unprepared request is turned down and leaves no record, which is why the count below is 1
    // after two calls.
    EXPECT_FALSE(EngineEffect::Start(&request, 7, 100, 1.0f, range));
    // The started effect is expected to carry this weight, although the request itself never sets
    // one.
    EngineEffect::GlobalRecord()->weight = 0.5f;
    EngineEffect::Prepare(&request, EngineEffect::GlobalRecord());
    EXPECT_TRUE(EngineEffect::Start(&request, 7, 100, 2.0f, range));
    ASSERT_EQ(EngineEffect::StartedCount(), 1);
    const EngineEffectRequest* started = EngineEffect::Started(0);
    EXPECT_EQ(started->name, 7u);
    EXPECT_EQ(started->value, 100);
    EXPECT_EQ(started->scale, 2.0f);
    EXPECT_EQ(started->range[1], 30);
    EXPECT_EQ(started->weight, 0.5f);
    EXPECT_EQ(EngineEffect::Started(1), nullptr);
    // The global record outlives the test, so its weight must not stay at 0.5 for the tests that
    // follow.
    EngineEffect::GlobalRecord()->weight = 1.0f;
}

TEST_F(CameraSystemTest, TheRegistryCountsTouchesPerEntry) {
    CameraRegistry::Touch(5);
    CameraRegistry::Touch(5);
    CameraRegistry::Touch(6);
    EXPECT_EQ(CameraRegistry::TouchCount(5), 2);
    EXPECT_EQ(CameraRegistry::TouchCount(6), 1);
    EXPECT_EQ(CameraRegistry::TouchCount(7), 0);
}

TEST_F(CameraSystemTest, TheOrbitLooksAtItsTargetFromBehindAndAboveAndAsksForIt) {
    WorldEntity target;
    target.transform.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
    // The class's registered factory returns null, so the orbit is constructed by hand in a
    // cleared, 32-byte aligned block and destroyed by hand at the end.
    alignas(32) uint8_t block[sizeof(EngineOrbitCamera)] = {};
    auto* orbit = ::new (block) EngineOrbitCamera();
    CameraStartParams params;
    params.target = target.GetHandle();
    CameraActivation result{};
    orbit->Activate(&result, &params);
    EXPECT_EQ(result.transitionTime, 0);

    CameraView view{};
    orbit->Evaluate(&view, &frame_);
    // The target is not rotated, so the offset adds straight to its position: (10, 0, 0) gives an
    // eye at (10, 2, -4).
    EXPECT_EQ(view.transform.position.x, 10.0f);
    EXPECT_EQ(view.transform.position.y, EngineOrbitCamera::kOrbitOffset.y);
    EXPECT_EQ(view.transform.position.z, EngineOrbitCamera::kOrbitOffset.z);
    const Vec4 forward = Transform::Forward(&view.transform);
    // From the eye to the look point (10, 1.5, 0) is (0, -0.5, 4), about (0, -0.12, 0.99) at unit
    // length.
    EXPECT_GT(forward.z, 0.9f);
    EXPECT_LT(forward.y, 0.0f);

    // Its query holds for its view while the target is there.
    EXPECT_EQ(orbit->Query(0, 0, 0), 1);
    // The orbit serves view 0, so it answers 0 for view 1 even while its target is there.
    EXPECT_EQ(orbit->Query(1, 0, 0), 0);
    // An empty handle resolves to null, which is the same path an entity that has gone would take.
    orbit->followedEntity.Clear();
    EXPECT_EQ(orbit->Query(0, 0, 0), 0);
    orbit->Evaluate(&view, &frame_);
    EXPECT_EQ(view.transform.position.x, frame_.view.transform.position.x);
    orbit->~EngineOrbitCamera();
}

}  // namespace
