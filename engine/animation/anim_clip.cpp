#include "engine/animation/anim_clip.h"

#include <map>
#include <mutex>

#include "engine/animation/animation.h"

namespace {

struct ClipLibrary {
    std::mutex lock;
    std::map<uint64_t, const AnimClip*> clips;
};

ClipLibrary& Library() {
    static ClipLibrary library;
    return library;
}

const AnimClip* Find(uint64_t key) {
    ClipLibrary& library = Library();
    std::lock_guard<std::mutex> hold(library.lock);
    const auto found = library.clips.find(key);
    return found != library.clips.end() ? found->second : nullptr;
}

}  // namespace

bool AnimClip::ComputeStartTransform(uint32_t /*rigId*/, const AnimClip* clip, float /*playRate*/,
                                     const Transform* /*end*/, uint64_t /*variantKey*/, Transform* out,
                                     bool /*flag*/) {
    if (clip->hasStart == 0) return false;
    Transform::Assign(out, &clip->startOffset);
    return true;
}

const AnimClip* ResourceHandle::Resolve(const ClipHandle* handle) {
    return handle != nullptr ? Find(handle->key) : nullptr;
}

ClipHandle* AnimationComponent::FindClip(const AnimationComponent* component, ClipHandle* out, uint64_t key) {
    if (component == nullptr || Find(key) == nullptr) return nullptr;
    out->key = key;
    return out;
}

namespace AnimClips {

void File(const AnimClip* clip) {
    ClipLibrary& library = Library();
    std::lock_guard<std::mutex> hold(library.lock);
    library.clips[clip->key] = clip;
}

void Remove(uint64_t key) {
    ClipLibrary& library = Library();
    std::lock_guard<std::mutex> hold(library.lock);
    library.clips.erase(key);
}

void Reset() {
    ClipLibrary& library = Library();
    std::lock_guard<std::mutex> hold(library.lock);
    library.clips.clear();
}

}  // namespace AnimClips
