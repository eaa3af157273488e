#pragma once

// An engine entity that lives for a moment: spawned at a place, activated by its owner's
// activation request (kept, so its effect can be read), and removed soon after.

#include <cstdint>

#include "engine/world/entity.h"

// What the owner asks of the activation: its first flag, a lower bound of its float limit and
// its last flag.
struct ActivationRequest {
    uint8_t first = 0;
    float limit = 0.0f;
    uint64_t words[2] = {};
    uint8_t last = 0;
};

class TransientEntity : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = 0x602cbd922b4a88ba;

    TransientEntity();
    static ClassDescriptor* Descriptor();
    static TransientEntity* Cast(WorldEntity* entity);

    // The activation request operation: the engine keeps the request it was given last.
    virtual void RequestActivation(const ActivationRequest& request);

    ActivationRequest activation;
    uint32_t activationRequests = 0;
};
