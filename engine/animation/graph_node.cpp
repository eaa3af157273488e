/*
 * Supplies the base behaviour of graph nodes and builds nodes by type hash. CreateNode has the
 * registry construct the node and then binds its owner, which the base activation later requires.
 */
#include "engine/animation/graph_node.h"

#include "engine/world/registered_class.h"

namespace {

// These two exist for their initialisers, which call the Descriptor functions at static
// initialisation; the pointers are not read again here.
const ClassDescriptor* const kNodeFiled = GraphNode::Descriptor();
const ClassDescriptor* const kEffectFiled = GraphEffectBase::Descriptor();

}  // namespace

void GraphNode::OnActivate(GraphNodeResult* result, const GraphNodeParams* /*params*/, int32_t /*a*/) {
    result->code = owner.Resolve() != nullptr ? 0 : 1;
    result->pointer = nullptr;
}

void GraphNode::Activate(GraphNode* node, GraphNodeResult* result, const GraphNodeParams* params, int32_t a) {
    // The qualified name bypasses virtual dispatch, so an override can call Activate for the base
    // check without recursing into itself.
    node->GraphNode::OnActivate(result, params, a);
}

void GraphNode::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    const auto* at = reinterpret_cast<const char*>(output);
    // The end is exclusive: with a block at 0x1000 to 0x1100 and delta 0x200, an output at 0x1040
    // moves to 0x1240 and one at 0x1100 stays.
    if (at >= static_cast<const char*>(oldBegin) && at < static_cast<const char*>(oldEnd))
        output = reinterpret_cast<GraphOutput*>(reinterpret_cast<char*>(output) + delta);
}

ClassDescriptor* GraphNode::Descriptor() {
    return FiledDescriptor<GraphNode>({kGraphNodeTypeHash, 0, nullptr, 0});
}

ClassDescriptor* GraphEffectBase::Descriptor() {
    return FiledDescriptor<GraphEffectBase, GraphNode>(
        {kGraphEffectTypeHash, kGraphNodeTypeHash, nullptr, 0});
}

namespace NodeGraph {

GraphNode* CreateNode(uint64_t typeHash, const WorldEntity* owner, void* place) {
    // The cast is unchecked, so the hash must name a type derived from GraphNode. The owner is set
    // after construction, so constructors cannot use it.
    auto* node = static_cast<GraphNode*>(TypeRegistry::Create(typeHash, nullptr, place));
    if (node != nullptr) EntityHandle::FromEntity(&node->owner, owner);
    return node;
}

}  // namespace NodeGraph
