#pragma once

// Service 2: the aim service that may hand a character the point it aims at (a player's
// aiming assistance, a scripted aim). Registered by whoever drives the aim.

#include "engine/world/entity.h"

constexpr int32_t kAimServiceId = 2;

class AimService {
public:
    virtual ~AimService() = default;
    virtual bool IsActive() const { return false; }
    // Whether the service may be asked now (its second availability question beside IsActive).
    virtual bool IsAvailable() const { return false; }
    // out := the world point the character aims at; false when the service has none for it.
    virtual bool GetPointFor(const WorldEntity* character, Vec4* out) const {
        (void)character, (void)out;
        return false;
    }
};
