#pragma once

// The effect entities an entity owns, found by a walk of the world's entities: what tests of
// the effects placed on an entity look at.

#include <cstdint>
#include <vector>

#include "engine/effects/effect_entity.h"
#include "engine/world/world.h"

// In the walk's order; the effects stay.
inline std::vector<EffectEntity*> EffectsOwnedBy(const WorldEntity* owner) {
    struct Walk {
        EntityHandle owner;
        std::vector<EffectEntity*> effects;
    } walk{owner->GetHandle(), {}};
    ForEachEntity(
        [](WorldEntity* entity, void* context) {
            auto* w = static_cast<Walk*>(context);
            if (EffectEntity* effect = EffectEntity::Cast(entity);
                effect != nullptr && effect->effectOwner == w->owner)
                w->effects.push_back(effect);
            return true;
        },
        &walk);
    return walk.effects;
}

// The types of the effects the entity owns, in the walk's order; the effects are destroyed.
inline std::vector<uint64_t> TakeEffectTypes(const WorldEntity* owner) {
    std::vector<uint64_t> types;
    for (EffectEntity* effect : EffectsOwnedBy(owner)) {
        types.push_back(effect->effectType);
        Entity::Destroy(effect);
    }
    return types;
}
