/*
 * Keeps a process-wide map from entity to node, guarded by one mutex, and builds nodes in memory
 * the caller supplies. The map holds bare pointers and frees nothing, so a node must be detached
 * before its memory goes.
 */
#include "engine/bodies/entity_node.h"

#include <mutex>
#include <new>
#include <unordered_map>

#include "engine/world/entity.h"

namespace {

std::mutex g_lock;

// Callers must hold g_lock for as long as they use the returned map.
std::unordered_map<const WorldEntity*, EntityNode*>& Nodes() {
    static auto* nodes = new std::unordered_map<const WorldEntity*, EntityNode*>;
    return *nodes;
}

}  // namespace

void EntityNode::Construct(EntityNode* node) {
    new (node) EntityNode{};
}

// Leaves words untouched, so Construct must run first to zero them.
void EntityNode::Init(EntityNode* node, WorldEntity* entity, uint64_t name) {
    node->entity = entity;
    node->name = name;
    node->transform = entity != nullptr ? entity->transform : Transform{};
}

namespace Entity {

void AttachNode(const WorldEntity* entity, EntityNode* node) {
    if (entity == nullptr) return;
    const std::lock_guard hold(g_lock);
    if (node == nullptr) {
        Nodes().erase(entity);
        return;
    }
    Nodes()[entity] = node;
}

EntityNode* GetNode(const WorldEntity* entity) {
    const std::lock_guard hold(g_lock);
    const auto found = Nodes().find(entity);
    return found != Nodes().end() ? found->second : nullptr;
}

EntityNode* DetachNode(const WorldEntity* entity) {
    const std::lock_guard hold(g_lock);
    // Lookup and erase share one lock, so two threads detaching the same entity cannot both
    // receive the node.
    const auto found = Nodes().find(entity);
    if (found == Nodes().end()) return nullptr;
    EntityNode* node = found->second;
    Nodes().erase(found);
    return node;
}

}  // namespace Entity
