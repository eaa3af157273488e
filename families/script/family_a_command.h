#pragma once

// The command record of entity family A: built on the stack (cleared, then Init), handed by
// value to an entity's command operation, and kept whole in the entity's command queue.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

// A navigation-graph node: found by its node id when that is not 0, else by the other words.
struct NodeRef {
    uint64_t word;
    uint32_t value;
    uint32_t nodeId;
};

struct FamilyACommand {
    static constexpr int32_t kNoCommand = -1;
    static constexpr int32_t kHalt = 0;
    static constexpr int32_t kSuspend = 7;

    Vec4 target;
    NodeRef node;
    int32_t nodeMode;
    float nodeValue;
    NodeRef endNode;
    int32_t nodeParam;
    int32_t kind;
    uint64_t value;
    int32_t mode;
    float scalar;
    EntityHandle other;
    uint64_t object;
    int32_t objectId;
    uint8_t objectFlag;
    uint64_t stamp;
    EntityHandle player;
    int32_t playerIndex;

    // The defaults every builder starts from: no command.
    static FamilyACommand* Init(FamilyACommand* command);
};
static_assert(sizeof(FamilyACommand) == 144);
