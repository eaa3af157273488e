/*
 * Looks up the clip a graph's side source plays and keeps a table of reference frames keyed by the
 * source's address. SetReference files a copy of a frame, and ResolveRoot reads it back through
 * GetReference to choose a graph's root. One mutex guards the table, and the source pointers serve
 * only as keys there.
 */
#include "engine/animation/source_reference.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_lock;

// Never deleted, so the table stays usable while other statics are destroyed at exit.
std::unordered_map<const AnimSideSource*, Transform>& References() {
    static auto* references = new std::unordered_map<const AnimSideSource*, Transform>;
    return *references;
}

}  // namespace

namespace AnimSourceClip {

const AnimClip* GetClipResource(const AnimSideSource* source) {
    if (source == nullptr || source->clipKey == 0) return nullptr;
    const ClipHandle handle{source->clipKey};
    return ResourceHandle::Resolve(&handle);
}

float GetKeyScale(const AnimSideSource* source) {
    const AnimClip* clip = GetClipResource(source);
    // A clip of 31 frames gives 30.0.
    return clip != nullptr && clip->frameCount > 1 ? static_cast<float>(clip->frameCount - 1) : 0.0f;
}

void SetReference(const AnimSideSource* source, const Transform& reference) {
    if (source == nullptr) return;
    const std::lock_guard hold(g_lock);
    References()[source] = reference;
}

bool GetReference(const AnimSideSource* source, Transform* out) {
    const std::lock_guard hold(g_lock);
    const auto found = References().find(source);
    if (found == References().end()) return false;
    *out = found->second;
    return true;
}

void ClearReference(const AnimSideSource* source) {
    const std::lock_guard hold(g_lock);
    References().erase(source);
}

void Reset() {
    const std::lock_guard hold(g_lock);
    References().clear();
}

}  // namespace AnimSourceClip

namespace AnimGraphRoot {

Transform* ResolveRoot(const AnimGraph* graph, const Transform& world, Transform* out) {
    // GetReference writes out only when it finds an entry, so the fallback has to fill it
    // otherwise.
    if (graph == nullptr || !AnimSourceClip::GetReference(&graph->sideSource, out)) *out = world;
    return out;
}

}  // namespace AnimGraphRoot
