#pragma once

// A reference to a route node of the navigation graph: found by its node id when that is not
// 0, else by the key it was filed under (the other two words).

#include <cstdint>

struct NodeRef {
    uint64_t word;  // the key the node is filed under
    uint32_t value;
    uint32_t nodeId;  // 0: look up by the key

    static bool IsEmpty(const NodeRef& ref) { return ref.word == 0 && ref.nodeId == 0; }
};
