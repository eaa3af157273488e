/*
 * Keeps a process-wide list of key track sets and samples named points from them. The list holds
 * only pointers: sets, tracks and keys belong to whoever filed them. Changes take the lock
 * exclusively and lookups share it.
 */
#include "engine/animation/clip_key_tracks.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace {

std::shared_mutex g_lock;

// Allocated once and not freed, so the list stays usable while other statics are destroyed at
// exit. Callers hold g_lock.
std::vector<const ClipKeyTrackSet*>& Sets() {
    static auto* sets = new std::vector<const ClipKeyTrackSet*>;
    return *sets;
}

// Takes no lock itself; the caller must already hold g_lock.
const ClipKeyTrackSet* FindSet(uint64_t clipKey) {
    for (const ClipKeyTrackSet* set : Sets())
        if (set->clipKey == clipKey) return set;
    return nullptr;
}

}  // namespace

bool AnimKeyTrack::ReadKey(const AnimKeyTrack* track, int32_t key, Transform* out) {
    if (track == nullptr || track->keys == nullptr || key < 0 || key >= track->keyCount) return false;
    *out = track->keys[key];
    return true;
}

namespace ClipKeyTracks {

void File(const ClipKeyTrackSet* set) {
    if (set == nullptr) return;
    const std::unique_lock hold(g_lock);
    std::vector<const ClipKeyTrackSet*>& sets = Sets();
    // Dropping the old set first keeps at most one set per clip key, so FindSet has a single
    // answer.
    std::erase_if(sets, [&](const ClipKeyTrackSet* filed) { return filed->clipKey == set->clipKey; });
    sets.push_back(set);
}

void Remove(uint64_t clipKey) {
    const std::unique_lock hold(g_lock);
    std::erase_if(Sets(), [&](const ClipKeyTrackSet* filed) { return filed->clipKey == clipKey; });
}

void Reset() {
    const std::unique_lock hold(g_lock);
    Sets().clear();
}

// The result points into the filed set's own array, so it lives only as long as that array does.
const AnimKeyTrack* FindTrack(const AnimClip* clip, uint64_t name) {
    if (clip == nullptr) return nullptr;
    const std::shared_lock hold(g_lock);
    const ClipKeyTrackSet* set = FindSet(clip->key);
    for (int32_t i = 0; set != nullptr && i < set->count; ++i)
        if (set->tracks[i].name == name) return &set->tracks[i];
    return nullptr;
}

bool SampleNamedPoint(const AnimClip* clip, uint64_t name, float time, Transform* out) {
    const AnimKeyTrack* track = FindTrack(clip, name);
    if (track == nullptr || track->keyCount == 0 || track->keys == nullptr) return false;
    // With 5 keys and time 0.6, x is 2.4: keys 2 and 3 are blended with t 0.4. At time 1, x is 4
    // and the min below holds both indices on the last key.
    const float x = std::clamp(time, 0.0f, 1.0f) * static_cast<float>(track->keyCount - 1);
    const int32_t below = static_cast<int32_t>(std::floor(x));
    const int32_t above = std::min<int32_t>(below + 1, track->keyCount - 1);
    const float t = x - static_cast<float>(below);
    const Transform& a = track->keys[below];
    const Transform& b = track->keys[above];
    out->position = a.position + (b.position - a.position) * t;
    out->rotation = Quat::Slerp(a.rotation, b.rotation, t);
    return true;
}

}  // namespace ClipKeyTracks
