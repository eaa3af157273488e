#pragma once

// Services 15, 25 and 21: engine services constructed, then set up inside a tracking scope.
// Service 15 also takes the world's callback at start-up.

#include <cstdint>

using EngineServiceCallback = void (*)();
struct EngineScopedService {
    int32_t constructedInScope;
    int32_t setUpCalls;
    EngineServiceCallback callback;
    static void SetUp(EngineScopedService* service);
    static void RegisterCallback(EngineScopedService* service, EngineServiceCallback callback);
};
