/*
 * Records attachment requests and answers each with an entity handle. Submit resolves a named
 * object or a key, AttachHeld takes an entity already in hand, and both update the counters and
 * the last-asked values. One mutex guards that state and the key map, so the readers return copies
 * taken under it.
 */
#include "engine/actors/attachment_requests.h"

#include <mutex>
#include <unordered_map>

#include "engine/world/world.h"

namespace {

std::mutex g_lock;
int64_t g_submitted = 0;
int64_t g_held = 0;
AttachmentRequest g_lastSubmitted;
int32_t g_lastHeldMode = 0;
// By entity id: a gone entity's key is never read for another entity at its address.
std::unordered_map<int32_t, uint64_t> g_objectKeys;

EntityHandle HandleOf(const WorldEntity* entity) {
    return entity != nullptr ? entity->GetHandle() : EntityHandle{};
}

}  // namespace

namespace AttachmentRequests {

// The lock covers just the bookkeeping and is released before the world lookup, so g_lock is never
// held while World code runs. A named object wins over the key. With no object and key 0 the
// answer is the empty handle, yet the request still counts.
EntityHandle Submit(const AttachmentRequest& request) {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        ++g_submitted;
        g_lastSubmitted = request;
    }
    if (request.object != nullptr) return HandleOf(request.object);
    return request.key != 0 ? HandleOf(World::FindEntityByKey(request.key)) : EntityHandle{};
}

EntityHandle AttachHeld(const WorldEntity* entity, const EntityHandle& /*requester*/, int32_t mode) {
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_held;
    g_lastHeldMode = mode;
    return HandleOf(entity);
}

int64_t SubmittedCount() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_submitted;
}

int64_t HeldCount() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_held;
}

AttachmentRequest LastSubmitted() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_lastSubmitted;
}

int32_t LastHeldMode() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_lastHeldMode;
}

void SetObjectKey(const WorldEntity* entity, uint64_t key) {
    if (entity == nullptr) return;
    std::lock_guard<std::mutex> hold(g_lock);
    g_objectKeys[entity->id] = key;
}

// Looks up with find, since operator[] would add an entry for each entity merely asked about. A
// result of 0 covers a null entity, one without a key and one whose key was set to 0.
uint64_t GetObjectKey(const WorldEntity* entity) {
    if (entity == nullptr) return 0;
    std::lock_guard<std::mutex> hold(g_lock);
    const auto found = g_objectKeys.find(entity->id);
    return found != g_objectKeys.end() ? found->second : 0;
}

void Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_submitted = 0;
    g_held = 0;
    g_lastSubmitted = AttachmentRequest{};
    g_lastHeldMode = 0;
    g_objectKeys.clear();
}

}  // namespace AttachmentRequests
