#pragma once

// The threat-level controller entities the threat feedback spawns: one type for a set world
// mode byte, one for a clear one. A controller keeps the last level it was told and whether it
// was told that the world mode changed.

#include <cstdint>

#include "engine/world/entity.h"
#include "entities/base/registered_object.h"

// The messages a controller is sent.
constexpr uint64_t kThreatLevelMessage = 0x118de5aa8a51b44e;  // the level (float), the level name hash
constexpr uint64_t kThreatModeChangedMessage = 0xb4ebc42d36301fb9;

class ThreatController : public RegisteredObject {
public:
    static ClassDescriptor descriptor;
    static constexpr uint64_t kTypeHash = 0x5a7e3b1c0d4f2e69;

    void HandleMessage(NamedMessage* message) override;

    float lastLevel = 0.0f;
    uint32_t levelNameHash = 0;
    uint32_t levelMessages = 0;
    uint8_t modeChanged = 0;
};

// Spawned while the world mode byte is set.
class ModeThreatController : public ThreatController {
public:
    static ClassDescriptor descriptor;
    static constexpr uint64_t kTypeHash = 0x4bedccd80074442c;
    ModeThreatController();
    static void* Create(void* engineData, void* memory);
};

// Spawned while it is clear.
class PlainThreatController : public ThreatController {
public:
    static ClassDescriptor descriptor;
    static constexpr uint64_t kTypeHash = 0x3e6ddc72dfbdffc9;
    PlainThreatController();
    static void* Create(void* engineData, void* memory);
};

// The controller the entity is, or null.
ThreatController* AsThreatController(WorldEntity* entity);
