#pragma once

// A character's control-link record: the handle of the character it serves and the data a
// controlling link writes, with the two transforms of the link's ends.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct ControlLinkRecord {
    EntityHandle owner;
    uint64_t words[4];
    Transform ends[2];
    uint64_t data[4];

    // Clears the words and both transforms (identity) and forgets the owner.
    static void Construct(ControlLinkRecord* record);
    // Stores the owner's handle and clears the data block.
    static void Bind(ControlLinkRecord* record, const EntityHandle& owner);
};
