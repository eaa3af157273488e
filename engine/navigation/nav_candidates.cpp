/*
 * Keeps a fixed array of borrowed candidate pointers under one lock. Entries 0 to g_count - 1 are
 * filled in registration order: Add appends, Remove closes the gap and Collect scans. Nothing here
 * frees a candidate, so it has to be removed before it is destroyed.
 */
#include "engine/navigation/nav_candidates.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_lock;
NavCandidate* g_candidates[NavCandidates::kCapacity] = {};
int32_t g_count = 0;

}  // namespace

// The default accepts any extent and answers the candidate's own position.
bool NavCandidate::GetPlacement(float /*extent*/, Vec4* out) const {
    *out = position;
    return true;
}

float NavCandidateBody::LargestExtent(const NavCandidateBody* body) {
    return std::max({body->extents.x, body->extents.y, body->extents.z});
}

namespace NavCandidates {

bool Add(NavCandidate* candidate) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (candidate == nullptr || g_count >= kCapacity) return false;
    g_candidates[g_count++] = candidate;
    return true;
}

void Remove(const NavCandidate* candidate) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (int32_t i = 0; i < g_count; ++i) {
        if (g_candidates[i] != candidate) continue;
        // Shifting down, not swapping in the last entry, keeps the registration order, which
        // decides who is left out when Collect runs out of capacity.
        for (int32_t j = i + 1; j < g_count; ++j) g_candidates[j - 1] = g_candidates[j];
        g_candidates[--g_count] = nullptr;
        return;
    }
}

int32_t Collect(const Vec4& centre, float radius, int32_t kind, NavCandidate** out, int32_t capacity) {
    std::lock_guard<std::mutex> hold(g_lock);
    int32_t found = 0;
    for (int32_t i = 0; i < g_count && found < capacity; ++i) {
        NavCandidate* candidate = g_candidates[i];
        // The radius is squared to match the squared distance; a candidate exactly on it is
        // included.
        if (candidate->kind == kind && DistanceSquared3(candidate->position, centre) <= radius * radius)
            out[found++] = candidate;
    }
    return found;
}

void Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    for (int32_t i = 0; i < g_count; ++i) g_candidates[i] = nullptr;
    g_count = 0;
}

}  // namespace NavCandidates
