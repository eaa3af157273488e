/*
 * Stores the ignored pairs in a fixed array that is searched from the start, with one lock around
 * each public call. The order within a pair counts, so (A, B) and (B, A) take two of the 256
 * places.
 */
#include "engine/spatial/body_ignore_pairs.h"

#include <mutex>

namespace {

struct Pair {
    const PhysicsBody* body;
    const PhysicsBody* other;
};

std::mutex g_lock;
Pair g_pairs[BodyIgnorePairs::kCapacity];
int32_t g_count = 0;
uint64_t g_calls = 0;

// The caller must already hold g_lock; taking it again here would deadlock.
bool HasLocked(const PhysicsBody* body, const PhysicsBody* other) {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_pairs[i].body == body && g_pairs[i].other == other) return true;
    return false;
}

}  // namespace

bool BodyIgnorePairs::Ignore(const PhysicsBody* body, const PhysicsBody* other) {
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_calls;
    // Checked before the capacity, so a known pair still answers true when the table is full.
    if (HasLocked(body, other)) return true;
    if (g_count == kCapacity) return false;
    g_pairs[g_count++] = Pair{body, other};
    return true;
}

bool BodyIgnorePairs::Ignores(const PhysicsBody* body, const PhysicsBody* other) {
    std::lock_guard<std::mutex> hold(g_lock);
    return HasLocked(body, other);
}

void BodyIgnorePairs::Forget(const PhysicsBody* body) {
    std::lock_guard<std::mutex> hold(g_lock);
    int32_t kept = 0;
    // Closes the gaps in place: `kept` never passes i, so no pair is overwritten before it is
    // read.
    for (int32_t i = 0; i < g_count; ++i)
        if (g_pairs[i].body != body && g_pairs[i].other != body) g_pairs[kept++] = g_pairs[i];
    g_count = kept;
}

int32_t BodyIgnorePairs::Count() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_count;
}

uint64_t BodyIgnorePairs::Calls() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_calls;
}

void BodyIgnorePairs::Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_count = 0;
    g_calls = 0;
}
