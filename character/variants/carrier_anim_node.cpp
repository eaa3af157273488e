/*
 * Files CarrierAnimNode with the engine's class registry under its type hash and builds instances
 * on request. The descriptor carries Create, so code that knows only the hash can still make a
 * node.
 */
#include <cstdlib>
#include <cstring>
#include <new>

#include "character/variants/small_component_base.h"
#include "engine/memory/memory.h"
#include "engine/world/registered_class.h"

ClassDescriptor* CarrierAnimNode::Descriptor() {
    return FiledDescriptor<CarrierAnimNode, GraphNode>(
        {kTypeHash, kGraphNodeTypeHash, &CarrierAnimNode::Create, kRegistrationSize});
}

void* CarrierAnimNode::Create(void* /*argument*/, void* memory) {
    // Memory from the caller is used as it is; only a block allocated here is aligned and zeroed
    // first.
    if (memory != nullptr) return new (memory) CarrierAnimNode();
    void* block = MemAllocAligned(sizeof(CarrierAnimNode), kNodeAlignment);
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CarrierAnimNode));
    return new (block) CarrierAnimNode();
}

namespace {
// Filed at start-up, so the graph finds the type by its hash; withdrawn again at exit.
const ClassDescriptor* const kCarrierAnimNodeFiled = [] {
    ClassDescriptor* descriptor = CarrierAnimNode::Descriptor();
    std::atexit([] { CarrierAnimNode::Descriptor()->Destroy(); });
    return descriptor;
}();
}  // namespace
