#pragma once

// The link object two paired characters share: an entity whose link state (3: the pair is
// linked) the pair's module compares with its group's state, and a byte that takes bit 0 of
// that state when the module is asked to give way.

#include <cstdint>

#include "engine/world/entity.h"

class PairLinkObject : public WorldEntity {
public:
    static constexpr uint8_t kLinked = 3;

    // The live link object a handle names (touched), or null for any other entity.
    static PairLinkObject* Resolve(const EntityHandle& handle) {
        return dynamic_cast<PairLinkObject*>(handle.ResolveAndTouch());
    }

    uint8_t linkState = 0;
    uint8_t releasedState = 0;
};
