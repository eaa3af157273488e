#pragma once

// The helper entities the effect-layer driver keeps in the world while their source holds
// layer 0: one for the service's override, one for the global intensity. They live until the
// driver releases them; the intensity helper takes the driver's intensity message each frame
// and keeps what it was last sent.

#include <cstdint>

#include "engine/world/messages.h"
#include "entities/base/registered_object.h"

class EffectOverrideHelper : public RegisteredObject {
public:
    static ClassDescriptor descriptor;

    EffectOverrideHelper();

    static EffectOverrideHelper* Cast(WorldEntity* object);
};

class EffectIntensityHelper : public RegisteredObject {
public:
    static ClassDescriptor descriptor;

    EffectIntensityHelper();

    static EffectIntensityHelper* Cast(WorldEntity* object);
    // The intensity message: keeps its arguments as sent and answers true. Other messages go
    // unanswered.
    void HandleMessage(NamedMessage* message) override;

    static constexpr int32_t kKeptArgs = 4;
    TypedValue lastArgs[kKeptArgs];
    uint64_t messagesTaken = 0;
};
