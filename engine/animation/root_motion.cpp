#include "engine/animation/root_motion.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {

std::atomic<RootMotionHooks*> g_hooks{nullptr};

struct TravelTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, TravelContext*> byEntity;
};
TravelTable& Travels() {
    static TravelTable* const table = new TravelTable;
    return *table;
}

}  // namespace

bool AnimNode::HasVector(const AnimNode* node, uint64_t key) {
    for (int32_t i = 0; i < node->vectorCount; ++i)
        if (node->vectors[i].key == key) return true;
    return false;
}

Vec4 AnimNode::GetNamedVector(const AnimNode* node, uint64_t key) {
    for (int32_t i = 0; i < node->vectorCount; ++i)
        if (node->vectors[i].key == key) return node->vectors[i].value;
    return Vec4{};
}

bool AnimNode::SetNamedVector(AnimNode* node, uint64_t key, const Vec4& value) {
    for (int32_t i = 0; i < node->vectorCount; ++i) {
        if (node->vectors[i].key != key) continue;
        node->vectors[i].value = value;
        return true;
    }
    if (node->vectorCount >= kMaxVectors) return false;
    node->vectors[node->vectorCount++] = NamedVector{key, value};
    return true;
}

void TravelContext::ForEachAttached(TravelContext* travel, NodeFn fn, void* context) {
    for (int32_t i = 0; i < travel->count; ++i) fn(travel->attached[i], context);
}

bool TravelContext::Attach(TravelContext* travel, AnimNode* node) {
    if (travel->count >= kMaxAttached) return false;
    travel->attached[travel->count++] = node;
    return true;
}

namespace RootMotion {

void RegisterHooks(RootMotionHooks* hooks) {
    g_hooks.store(hooks);
}

bool Adjust(WorldEntity* entity, AnimNode* node, const Transform& in, Transform* out) {
    RootMotionHooks* hooks = g_hooks.load();
    return hooks != nullptr && hooks->AdjustRootMotion(entity, node, in, out);
}

bool Align(WorldEntity* entity, AnimNode* node) {
    RootMotionHooks* hooks = g_hooks.load();
    return hooks != nullptr && hooks->AlignNode(entity, node);
}

void SetTravelContext(const WorldEntity* entity, TravelContext* travel) {
    const std::lock_guard hold(Travels().mutex);
    if (travel == nullptr) {
        Travels().byEntity.erase(entity);
        return;
    }
    Travels().byEntity[entity] = travel;
}

TravelContext* GetTravelContext(const WorldEntity* entity) {
    const std::lock_guard hold(Travels().mutex);
    const auto found = Travels().byEntity.find(entity);
    return found != Travels().byEntity.end() ? found->second : nullptr;
}

}  // namespace RootMotion
