/*
 * Builds a cleared component bound to its character, and lets CharacterComponent20 count and
 * remember movement requests while answering false to each of them.
 */
#include "components/slot_components.h"

#include <cstring>
#include <new>

#include "character/character_fwd.h"
#include "engine/actors/component_table.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_targets.h"

namespace {

template <typename T>
T* CreateFor(Character* character) {
    void* block = MemAlloc(sizeof(T));
    if (block == nullptr) return nullptr;
    // Cleared before construction and bound after it; clearing later would erase the defaults and
    // the entity.
    std::memset(block, 0, sizeof(T));
    T* component = new (block) T();
    component->entity = EntityOf(character);
    return component;
}

}  // namespace

bool CharacterComponent20::RequestMove(const Vec4& point, const Vec4& direction, bool /*force*/) {
    if (enabled == 0) return false;
    ++moveRequests;
    lastRequestPoint = point;
    lastRequestDirection = direction;
    return false;
}

bool CharacterComponent20::RequestThreatMove(const Vec4& point, const Vec4& direction, bool /*force*/) {
    // Both request kinds have their own counter but share the last point and direction, so the
    // latest of either kind overwrites them.
    if (enabled == 0) return false;
    ++threatRequests;
    lastRequestPoint = point;
    lastRequestDirection = direction;
    return false;
}

CharacterComponent20* CharacterComponent20::Create(Character* character) {
    return CreateFor<CharacterComponent20>(character);
}
