#pragma once

// The elements of an animation component: entities that take part in what it plays, each filed
// under an animation key and sub-key (a prop a clip moves, a partner it plays against).

#include <cstdint>

#include "engine/world/entity.h"

struct AnimationComponent;

namespace AnimElements {

// Files the element's handle under (key, sub-key); an empty handle unfiles it.
void Set(const AnimationComponent* component, uint64_t key, int32_t subKey, const EntityHandle& handle);
// The element's handle, or null when the component has none under (key, sub-key).
const EntityHandle* Find(const AnimationComponent* component, uint64_t key, int32_t subKey);
void Reset();

}  // namespace AnimElements
