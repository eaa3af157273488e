#pragma once

// An entity's auxiliary controllers, by index: each is prepared, then enabled, and disabled or
// stopped again. The item mode component of a character drives controller 2 while the
// character has an item equipped.

#include <cstdint>

class WorldEntity;

struct AuxController {
    uint8_t prepared = 0;
    uint8_t enabled = 0;
    uint32_t stops = 0;

    static void Prepare(AuxController* controller) { controller->prepared = 1; }
    static void Enable(AuxController* controller) { controller->enabled = 1; }
    static void Disable(AuxController* controller) { controller->enabled = 0; }
    // Disabled and unprepared: the next enable prepares it afresh.
    static void Stop(AuxController* controller) {
        controller->enabled = 0;
        controller->prepared = 0;
        ++controller->stops;
    }
    static bool IsEnabled(const AuxController* controller) { return controller->enabled != 0; }
};

struct AuxControllerHost {
    static constexpr int32_t kCount = 4;
    AuxController controllers[kCount];

    // The controller of the index; null without a host or for an index outside it.
    static AuxController* Get(AuxControllerHost* host, int32_t index) {
        return host != nullptr && index >= 0 && index < kCount ? &host->controllers[index] : nullptr;
    }
};

namespace Entity {
// The entity's host, made on first use; null for a null entity. The host stays where it is
// until the entity is forgotten.
AuxControllerHost* GetAuxControllerHost(const WorldEntity* entity);
void ForgetAuxControllers(const WorldEntity* entity);
}  // namespace Entity
