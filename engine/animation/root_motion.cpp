/*
 * Connects the animation update to the game's root motion hooks and tracks which nodes are
 * attached to each entity. Adjust and Align forward to the registered hooks or return false.
 * Attaching and detaching go through a per-entity travel context, either one set by a caller or
 * one created here on demand. One mutex guards the tables and the attach and detach edits, but not
 * a context that GetTravelContext has returned.
 */
#include "engine/animation/root_motion.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// Not owned: the hooks object must outlive every call that may still load it.
std::atomic<RootMotionHooks*> g_hooks{nullptr};

// byEntity borrows contexts from callers, while kept owns those created here; an entity can be in
// both.
struct TravelTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, TravelContext*> byEntity;
    std::unordered_map<const WorldEntity*, std::unique_ptr<TravelContext>> kept;
};
std::atomic<uint64_t> g_followed{0};
TravelTable& Travels() {
    // Never deleted, so it can still be used during static destruction.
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
    // A stored zero vector looks the same as a missing one; HasVector tells them apart.
    return Vec4{};
}

bool AnimNode::SetNamedVector(AnimNode* node, uint64_t key, const Vec4& value) {
    for (int32_t i = 0; i < node->vectorCount; ++i) {
        if (node->vectors[i].key != key) continue;
        node->vectors[i].value = value;
        return true;
    }
    // Only a new key needs room, so a node with all four slots used can still update them.
    if (node->vectorCount >= kMaxVectors) return false;
    node->vectors[node->vectorCount++] = NamedVector{key, value};
    return true;
}

void TravelContext::ForEachAttached(TravelContext* travel, NodeFn fn, void* context) {
    for (int32_t i = 0; i < travel->count; ++i) {
        // The flag is read before the callback runs, so a change the callback makes to it does not
        // affect this visit's count.
        if (travel->attached[i] != nullptr && travel->attached[i]->rootFlag != 0)
            g_followed.fetch_add(1, std::memory_order_relaxed);
        // The callback should not detach nodes from this context: that would shift the next node
        // into slot i and the loop would pass over it.
        fn(travel->attached[i], context);
    }
}

void TravelContext::Detach(TravelContext* travel, AnimNode* node) {
    for (int32_t i = 0; i < travel->count; ++i) {
        if (travel->attached[i] != node) continue;
        // Closes the gap so the nodes stay packed in attach order: detaching B from A, B, C leaves
        // A, C and a null third slot.
        for (int32_t j = i + 1; j < travel->count; ++j) travel->attached[j - 1] = travel->attached[j];
        travel->attached[--travel->count] = nullptr;
        return;
    }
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
    // The pointer is loaded once, so the null test and the call use the same hooks even if another
    // thread registers new ones in between.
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

namespace {
// Under the table's lock.
TravelContext* FindTravel(TravelTable& table, const WorldEntity* entity) {
    // A context set by a caller takes precedence over a kept one.
    const auto found = table.byEntity.find(entity);
    if (found != table.byEntity.end()) return found->second;
    const auto kept = table.kept.find(entity);
    return kept != table.kept.end() ? kept->second.get() : nullptr;
}
}  // namespace

TravelContext* GetTravelContext(const WorldEntity* entity) {
    const std::lock_guard hold(Travels().mutex);
    // The lock ends on return. A kept context is destroyed when its last node is detached, so the
    // pointer must not be used past that.
    return FindTravel(Travels(), entity);
}

bool AttachToTravel(const WorldEntity* entity, AnimNode* node) {
    TravelTable& table = Travels();
    const std::lock_guard hold(table.mutex);
    TravelContext* travel = FindTravel(table, entity);
    // Created under the same lock as the lookup, so two threads attaching at once share one
    // context. Being new and empty, it always has room for the node.
    if (travel == nullptr) travel = (table.kept[entity] = std::make_unique<TravelContext>()).get();
    return TravelContext::Attach(travel, node);
}

void DetachFromTravel(const WorldEntity* entity, AnimNode* node) {
    TravelTable& table = Travels();
    const std::lock_guard hold(table.mutex);
    TravelContext* travel = FindTravel(table, entity);
    if (travel == nullptr) return;
    TravelContext::Detach(travel, node);
    const auto kept = table.kept.find(entity);
    // The identity test makes sure the emptied context is the kept one; a caller's context is
    // never freed here.
    if (kept != table.kept.end() && kept->second.get() == travel && travel->count == 0)
        table.kept.erase(kept);
}

uint64_t FollowedCount() {
    return g_followed.load();
}

void ResetFollowedCount() {
    g_followed.store(0);
}

}  // namespace RootMotion
