/*
 * Times one frame of the follow camera and, as its peer, 36 bare sphere casts through the same
 * shapes. Scene builds what the camera needs: a registered clock, settings under a key, and a view
 * character. The timed loop moves that character and the clock, then runs the camera on them. The
 * shapes live in the static SpatialScene, so both benchmarks fill it on entry and clear it on
 * exit.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include "camera/follow/follow_camera.h"
#include "character/class/character.h"
#include "engine/core/services.h"
#include "engine/spatial/spatial.h"
#include "engine/world/world.h"
#include "options/frame_state.h"

namespace {

constexpr uint64_t kSettingsKey = 0xbe4c4bbe4c4bbe4c;

// A small scene: a floor, a wall beside the path and a few pillars.
void FillScene() {
    // The library may call a benchmark function several times while it settles the iteration
    // count, so filling starts from an empty scene.
    SpatialScene::Clear();
    const SceneShapeInfo solid{nullptr, 1, 0xffffffffu};
    SpatialScene::AddPlane(Vec4{0.0f, 1.0f, 0.0f, 0.0f}, -0.5f, solid);
    SpatialScene::AddBox(Vec4{-5.0f, -1.0f, 2.0f, 1.0f}, Vec4{5.0f, 4.0f, 2.2f, 1.0f}, solid);
    // Pillar centres run along x from -12 to 9 in steps of 3.
    for (int32_t i = 0; i < 8; ++i) {
        SpatialScene::AddSphere(Vec4{static_cast<float>(i) * 3.0f - 12.0f, 1.0f, -3.0f, 1.0f}, 0.8f, solid);
    }
}

struct Scene {
    Scene() {
        TypeRegistry::Build();
        // The clock is built in place inside clockBlock, which is why the destructor ends it by an
        // explicit call and frees nothing.
        clock = FrameState::Construct(&clockBlock);
        ServiceLocator::Register(kFrameStateServiceId, clock, sizeof(FrameState));
        clock->time = SecondsToTime(1000.0);
        clock->timeStep = SecondsToTime(1.0 / 60.0);
        clock->frameStepSeconds = 1.0f / 60.0f;
        FillScene();
        FollowCameraSettings::InitTuned(&settings);
        NameRegistry::Register(kSettingsKey, &settings);
        SetViewCharacter(0, &character);
        camera = FollowCamera::Create(nullptr);
        camera->followedEntity = character.GetHandle();
        camera->viewKey = kSettingsKey;
        camera->ApplySettings();
        // Written after ApplySettings, so these values stand whatever that call leaves in the
        // fields.
        camera->boomParam = 0.5f;
        camera->zoom = camera->zoomSpring = camera->inputResponse = 1.0f;
        camera->probeRadius = settings.probeRadiusFar;
        CameraFrameContext::Init(&context);
    }
    ~Scene() {
        // The camera goes first, while its settings, view character and clock are still
        // registered.
        delete camera;
        NameRegistry::Unregister(kSettingsKey);
        SetViewCharacter(0, nullptr);
        SpatialScene::Clear();
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        clock->~FrameState();
    }

    alignas(FrameState) unsigned char clockBlock[sizeof(FrameState)];
    FrameState* clock = nullptr;
    FollowCameraSettings settings{};
    Character character;
    FollowCamera* camera = nullptr;
    CameraFrameContext context{};
};

// One frame of the follow camera: Update (fan submitted) then Evaluate (fan collected).
void FollowCameraFrame(benchmark::State& state) {
    Scene scene;
    float x = 0.0f;
    CameraView view{};
    for (auto _ : state) {
        // The character moves 0.05 a frame from x = -10 towards 10, then jumps back, about 400
        // frames a lap.
        x = std::fmod(x + 0.05f, 20.0f);
        scene.character.transform.position = Vec4{x - 10.0f, 0.0f, 0.0f, 1.0f};
        scene.clock->time += scene.clock->timeStep;
        scene.camera->Update(&scene.context);
        scene.camera->Evaluate(&view, &scene.context);
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(FollowCameraFrame);

// The peer: the frame's 36 sphere casts (fan and offset pair) straight against the scene, with nothing around
// them, so the camera's own cost per frame is the difference.
void RawSphereCasts(benchmark::State& state) {
    FillScene();
    float x = 0.0f;
    for (auto _ : state) {
        x = std::fmod(x + 0.05f, 20.0f);
        for (int32_t i = 0; i < 36; ++i) {
            // Angles run from 0 to 1.75 radians, each cast ending 3.9 out and 0.8 up from its
            // start.
            const float a = static_cast<float>(i) * 0.05f;
            SphereHit hit{};
            benchmark::DoNotOptimize(
                SpatialScene::CastSphere(Vec4{x - 10.0f, 1.6f, 0.0f, 1.0f},
                                         Vec4{x - 10.0f + 3.9f * std::sin(a), 2.4f, 3.9f * std::cos(a), 1.0f},
                                         0.35f, 0xffffffffu, &hit));
        }
    }
    SpatialScene::Clear();
}
BENCHMARK(RawSphereCasts);

}  // namespace

BENCHMARK_MAIN();
