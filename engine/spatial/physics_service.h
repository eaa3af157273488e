#pragma once

// Service 17, the physics service: the simulation the frame's stages run, with the
// animation callbacks the game hands it at start-up, and the render objects of the entities.

#include <cstdint>
#include <mutex>

#include "engine/spatial/simulation.h"

struct RenderObjectTable;
struct HandleSlot;

// What a physics-step callback is handed: the physics handle it was registered for (the
// entity's handle slot and id), which it resolves before acting.
struct PhysicsStepContext {
    HandleSlot* slot;
    int32_t id;
};
using PhysicsStepCallback = void (*)(const PhysicsStepContext& context, float stepTime);

using AnimationCallback = void (*)(uint64_t key, void* record);
struct PhysicsService {
    Simulation simulation;
    int32_t setUpCalls;
    AnimationCallback dispatch;
    AnimationCallback query;
    RenderObjectTable* renderObjects;  // the engine's render objects, from SetUp on

    static constexpr int32_t kStepCallbackCapacity = 512;
    struct StepEntry {
        PhysicsStepContext context;
        PhysicsStepCallback callback;
    };
    std::mutex stepLock;
    StepEntry steps[kStepCallbackCapacity];
    int32_t stepCount;
    uint64_t stepCallbacksRun;

    static void SetUp(PhysicsService* service);
    static void SetCallbacks(PhysicsService* service, AnimationCallback dispatch, AnimationCallback query);
    // Registers a callback run once per physics step for the handle {slot, id}; false when
    // the table is full.
    static bool AddStepCallback(PhysicsService* service, HandleSlot* slot, int32_t id,
                                PhysicsStepCallback callback);
    static void RemoveStepCallbacks(PhysicsService* service, HandleSlot* slot, int32_t id);
    // Runs every registered callback once with the step time, in registration order; a
    // callback may register or remove others, which take effect from the next step.
    static int32_t RunStepCallbacks(PhysicsService* service, float stepTime);
};

// Service 17 when it is registered, else null.
PhysicsService* GetPhysicsService();
