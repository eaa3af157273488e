#include "character/character_fwd.h"
#include "components/slot_components.h"

void CharacterComponent26::SetTarget(CharacterComponent26* component, WorldEntity* entity) {
    component->target = EntityHandle::FromEntity(entity);
    component->stateWord = 0;
    if (CastToCharacter(component->entity) != nullptr) component->entity->flags2 |= kTargetSetFlag;
}

void CharacterComponent26::Destroy(CharacterComponent26* component, uint32_t flags) {
    component->~CharacterComponent26();
    if ((flags & 1u) != 0) LogicComponent::operator delete(component, sizeof(CharacterComponent26));
}
