/*
 * Keeps the last 64 posts in a ring under one lock and finds a key's latest by walking back from
 * the newest.
 */
#include "engine/keyed_values.h"

#include <mutex>

namespace {

std::mutex g_lock;
KeyedValuePost g_posts[KeyedValueChannel::kCapacity];
uint64_t g_postCount = 0;

}  // namespace

namespace KeyedValueChannel {

void Post(uint64_t key, uint64_t reference, int32_t value, float factor) {
    const std::lock_guard guard(g_lock);
    // With 64 posts made, the next goes to place 0, over the oldest.
    g_posts[g_postCount % kCapacity] = {key, reference, value, factor};
    ++g_postCount;
}

bool Latest(uint64_t key, KeyedValuePost* out) {
    const std::lock_guard guard(g_lock);
    // Bounds the walk to places written since the last reset, which leaves old contents in the
    // array.
    const uint64_t kept = g_postCount < kCapacity ? g_postCount : kCapacity;
    for (uint64_t back = 1; back <= kept; ++back) {
        const KeyedValuePost& post = g_posts[(g_postCount - back) % kCapacity];
        if (post.key != key) continue;
        *out = post;
        return true;
    }
    return false;
}

uint64_t PostCount() {
    const std::lock_guard guard(g_lock);
    return g_postCount;
}

void Reset() {
    const std::lock_guard guard(g_lock);
    g_postCount = 0;
}

}  // namespace KeyedValueChannel
