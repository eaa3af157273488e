#pragma once

// Service 17, the physics service: the simulation the frame's stages run, with the
// animation callbacks the game hands it at start-up, and the render objects of the entities.

#include <cstdint>

#include "engine/spatial/simulation.h"

struct RenderObjectTable;

using AnimationCallback = void (*)(uint64_t key, void* record);
struct PhysicsService {
    Simulation simulation;
    int32_t setUpCalls;
    AnimationCallback dispatch;
    AnimationCallback query;
    RenderObjectTable* renderObjects;  // the engine's render objects, from SetUp on
    static void SetUp(PhysicsService* service);
    static void SetCallbacks(PhysicsService* service, AnimationCallback dispatch, AnimationCallback query);
};
