/*
 * Owns the movement bodies handed out to entities, and maps list keys to list values. A type's
 * size has to be filed first; Take copies it into a new body, which stays in the store until
 * Release finds it by address. The bodies and the lists have separate locks, and no function here
 * holds both.
 */
#include "engine/navigation/movement_body.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/run_summary.h"

namespace {

std::mutex g_listsLock;
std::unordered_map<uint64_t, uint64_t>& Lists() {
    static std::unordered_map<uint64_t, uint64_t> lists;
    return lists;
}

struct BodyStore {
    std::mutex lock;
    std::unordered_map<uint64_t, Vec4> extents;
    // Held by pointer, so growth of the vector or removal of another body leaves a body's address
    // unchanged.
    std::vector<std::unique_ptr<MovementBody>> live;
    // Bodies taken since the last Reset; Release does not lower it.
    uint64_t taken = 0;
};

BodyStore& Bodies() {
    static BodyStore store;
    return store;
}

// "3 types sized, 17 bodies taken, 17 live"; nothing in a run that sized none.
std::string DescribeBodies() {
    BodyStore& store = Bodies();
    std::lock_guard<std::mutex> hold(store.lock);
    if (store.extents.empty() && store.taken == 0) return {};
    return std::to_string(store.extents.size()) + " types sized, " + std::to_string(store.taken) +
           " bodies taken, " + std::to_string(store.live.size()) + " live";
}

const RunSummary::Registration kBodySummary{"movement bodies", &DescribeBodies};

}  // namespace

namespace MovementBodies {

void FileExtents(uint64_t typeKey, const Vec4& extents) {
    BodyStore& store = Bodies();
    std::lock_guard<std::mutex> hold(store.lock);
    store.extents[typeKey] = Vec4{extents.x, extents.y, extents.z, 0.0f};
}

MovementBody* Take(uint64_t typeKey, const EntityHandle& owner) {
    BodyStore& store = Bodies();
    std::lock_guard<std::mutex> hold(store.lock);
    const auto sized = store.extents.find(typeKey);
    if (sized == store.extents.end()) return nullptr;
    auto body = std::make_unique<MovementBody>();
    body->owner = owner;
    // A copy: filing another size later affects only bodies taken after that.
    body->extents = sized->second;
    store.live.push_back(std::move(body));
    ++store.taken;
    return store.live.back().get();
}

void Release(MovementBody* body) {
    if (body == nullptr) return;
    BodyStore& store = Bodies();
    std::lock_guard<std::mutex> hold(store.lock);
    for (auto it = store.live.begin(); it != store.live.end(); ++it) {
        // Only addresses are compared, so a pointer that Take never gave is not dereferenced.
        if (it->get() != body) continue;
        store.live.erase(it);
        return;
    }
}

Counts Read() {
    BodyStore& store = Bodies();
    std::lock_guard<std::mutex> hold(store.lock);
    return Counts{static_cast<int32_t>(store.extents.size()), store.taken,
                  static_cast<int32_t>(store.live.size())};
}

void Reset() {
    BodyStore& store = Bodies();
    std::lock_guard<std::mutex> hold(store.lock);
    // The live bodies stay because their holders still point at them; after a reset with 17 held,
    // the counts read 0 taken and 17 live.
    store.extents.clear();
    store.taken = 0;
}

}  // namespace MovementBodies

void FileMovementList(uint64_t key, uint64_t value) {
    std::lock_guard<std::mutex> hold(g_listsLock);
    Lists()[key] = value;
}

void ForgetMovementLists() {
    std::lock_guard<std::mutex> hold(g_listsLock);
    Lists().clear();
}

uint64_t ResolveListKey(uint64_t key) {
    std::lock_guard<std::mutex> hold(g_listsLock);
    const auto found = Lists().find(key);
    // A key filed with the value 0 reads the same as an unknown key.
    return found != Lists().end() ? found->second : 0;
}

void MovementBody::ApplySpeed(MovementBody* body, float* parameter, float speedValue, float factor) {
    // The body is only checked for null; the result goes wherever the parameter points. A speed of
    // 4 with factor 0.5 writes 2.
    if (body == nullptr || parameter == nullptr) return;
    *parameter = speedValue * factor;
}
