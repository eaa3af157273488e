#pragma once

// The two small components of a variant-A character: each holds its creation argument (null
// when its allocation failed, as no component is made then); the larger one keeps four words of
// its own, the last two zero from the start.

#include <cstdint>

#include "entities/base/component_base.h"

class VariantASmallComponent : public ComponentBase {
public:
    static VariantASmallComponent* Create(void* argument) {
        return ComponentBase::Create<VariantASmallComponent>(argument);
    }
};

class VariantALargeComponent : public ComponentBase {
public:
    static VariantALargeComponent* Create(void* argument) {
        return ComponentBase::Create<VariantALargeComponent>(argument);
    }

    uint64_t words[4] = {};
};
