/*
 * Tracks the one requested clip per entity in a locked map keyed by entity pointer. Play files a
 * request at time 0, Advance moves its time on, and the entry goes when the end time is reached or
 * Stop is called. Having an entry is what playing means here; no pose is computed.
 */
#include "engine/animation/entity_clips.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Playing {
    ClipPlayRequest request;
    float time = 0.0f;
};

struct Clips {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, Playing> byEntity;
};

Clips& AllClips() {
    static Clips clips;
    return clips;
}

}  // namespace

namespace EntityClips {

bool Play(const WorldEntity* entity, const ClipPlayRequest& request) {
    if (entity == nullptr || request.clip == 0) return false;
    Clips& clips = AllClips();
    const std::lock_guard guard(clips.mutex);
    // Playing the same clip again also starts over from time 0.
    clips.byEntity[entity] = Playing{request, 0.0f};
    return true;
}

uint64_t GetCurrent(const WorldEntity* entity) {
    // GetRequest takes the mutex, which is not recursive, so it must not be held here.
    const ClipPlayRequest* request = GetRequest(entity);
    return request != nullptr ? request->clip : 0;
}

// The pointer survives other entities being added, but not the removal of this entity's entry; a
// new Play overwrites the request behind it.
const ClipPlayRequest* GetRequest(const WorldEntity* entity) {
    Clips& clips = AllClips();
    const std::lock_guard guard(clips.mutex);
    const auto it = clips.byEntity.find(entity);
    return it != clips.byEntity.end() ? &it->second.request : nullptr;
}

bool GetTime(const WorldEntity* entity, uint64_t clip, float* out) {
    Clips& clips = AllClips();
    const std::lock_guard guard(clips.mutex);
    const auto it = clips.byEntity.find(entity);
    if (it == clips.byEntity.end() || clip == 0 || it->second.request.clip != clip) return false;
    *out = it->second.time;
    return true;
}

void Advance(const WorldEntity* entity, float seconds) {
    Clips& clips = AllClips();
    const std::lock_guard guard(clips.mutex);
    const auto it = clips.byEntity.find(entity);
    if (it == clips.byEntity.end()) return;
    it->second.time += seconds * it->second.request.speed;
    // A clip with an end time stops playing once it reaches it.
    const float end = it->second.request.endTime;
    // An end time of 0 means the clip has no end. At speed 2 with end time 1, two steps of 0.25
    // seconds bring the time to 1.0 and the entry is erased, so GetTime then returns false.
    if (end > 0.0f && it->second.time >= end) clips.byEntity.erase(it);
}

void Stop(const WorldEntity* entity) {
    Clips& clips = AllClips();
    const std::lock_guard guard(clips.mutex);
    clips.byEntity.erase(entity);
}

void Reset() {
    Clips& clips = AllClips();
    const std::lock_guard guard(clips.mutex);
    clips.byEntity.clear();
}

}  // namespace EntityClips
