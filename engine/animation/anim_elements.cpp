/*
 * Maps a component, animation key and sub-key to an entity handle in one mutex-guarded table
 * shared by the whole program.
 */
#include "engine/animation/anim_elements.h"

#include <map>
#include <mutex>
#include <tuple>

namespace {

using ElementKey = std::tuple<const AnimationComponent*, uint64_t, int32_t>;

struct Elements {
    std::mutex lock;
    std::map<ElementKey, EntityHandle> handles;
};

Elements& GetElements() {
    static Elements elements;
    return elements;
}

}  // namespace

namespace AnimElements {

void Set(const AnimationComponent* component, uint64_t key, int32_t subKey, const EntityHandle& handle) {
    if (component == nullptr) return;
    Elements& elements = GetElements();
    const std::lock_guard hold(elements.lock);
    if (!handle.IsSet()) {
        elements.handles.erase({component, key, subKey});
        return;
    }
    elements.handles[{component, key, subKey}] = handle;
}

const EntityHandle* Find(const AnimationComponent* component, uint64_t key, int32_t subKey) {
    if (component == nullptr) return nullptr;
    Elements& elements = GetElements();
    const std::lock_guard hold(elements.lock);
    const auto found = elements.handles.find({component, key, subKey});
    // The pointer leads into the map's own node: it survives the filing of other elements, but not
    // the unfiling of this one or a Reset, and a new handle set under the same triple shows
    // through it.
    return found != elements.handles.end() ? &found->second : nullptr;
}

void Reset() {
    Elements& elements = GetElements();
    const std::lock_guard hold(elements.lock);
    elements.handles.clear();
}

}  // namespace AnimElements
