#pragma once

// The small component a carrier makes to hold one value for whoever asked for it.

#include <cstdint>

#include "entities/base/component_base.h"

class CarrierValueComponent : public ComponentBase {
public:
    uint64_t value = 0;
};
