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
    std::memset(block, 0, sizeof(T));
    T* component = new (block) T();
    component->entity = EntityOf(character);
    return component;
}

}  // namespace

CharacterComponent4* CharacterComponent4::Create(Character* character) {
    return CreateFor<CharacterComponent4>(character);
}

uint32_t CharacterComponent4::SubmitRequest(CharacterComponent4* component, const ComponentRequest& request) {
    component->lastRequest = request;
    ++component->requestCount;
    // Stamps count up from 1 and skip 0 when they wrap, so 0 never names a request.
    component->requestStamp = component->requestStamp == UINT32_MAX ? 1 : component->requestStamp + 1;
    component->requestRunning = 1;
    return component->requestStamp;
}

bool CharacterComponent4::IsRequestRunning(const CharacterComponent4* component, uint32_t stamp) {
    return component->requestRunning != 0 && stamp != 0 && stamp == component->requestStamp;
}

CharacterComponent4* CharacterComponent4::Of(const Character* character) {
    const WorldEntity* entity = EntityOf(character);
    if (entity == nullptr || entity->componentTable == nullptr) return nullptr;
    return dynamic_cast<CharacterComponent4*>(ComponentTable::Get(entity->componentTable, 4));
}

namespace {

template <typename Component>
Component* TableSlotOf(const Character* character, int32_t slot) {
    const WorldEntity* entity = EntityOf(character);
    if (entity == nullptr || entity->componentTable == nullptr) return nullptr;
    return dynamic_cast<Component*>(ComponentTable::Get(entity->componentTable, slot));
}

}  // namespace

CharacterComponent12* CharacterComponent12::Of(const Character* character) {
    return TableSlotOf<CharacterComponent12>(character, 12);
}

CharacterComponent5* CharacterComponent5::Create(Character* character) {
    return CreateFor<CharacterComponent5>(character);
}

CharacterComponent6* CharacterComponent6::Create(Character* character) {
    return CreateFor<CharacterComponent6>(character);
}

CharacterComponent7* CharacterComponent7::Create(Character* character) {
    return CreateFor<CharacterComponent7>(character);
}

CharacterComponent12* CharacterComponent12::Create(Character* character) {
    return CreateFor<CharacterComponent12>(character);
}

bool CharacterComponent20::RequestMove(const Vec4& point, const Vec4& direction, bool /*force*/) {
    if (enabled == 0) return false;
    ++moveRequests;
    lastRequestPoint = point;
    lastRequestDirection = direction;
    return false;
}

CharacterComponent14* CharacterComponent14::Create(Character* character) {
    return CreateFor<CharacterComponent14>(character);
}

CharacterComponent20* CharacterComponent20::Create(Character* character) {
    return CreateFor<CharacterComponent20>(character);
}
