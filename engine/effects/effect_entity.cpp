/*
 * Registers the effect class, spawns effects for an owner and stores their keyed parameters in a
 * fixed array. Spawn sets the type, owner and bone once the entity exists; parameters are added
 * afterwards through SetParameter.
 */
#include "engine/effects/effect_entity.h"

#include "engine/world/registered_class.h"
#include "engine/world/world.h"

namespace {

void* CreateEffect(void* /*argument*/, void* place) {
    return FactoryCreate<EffectEntity>(place);
}

}  // namespace

EffectEntity::EffectEntity() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ClassDescriptor* EffectEntity::Descriptor() {
    return FiledDescriptor<EffectEntity, WorldEntity>(
        {kTypeHash, kParentHash, CreateEffect, sizeof(EffectEntity)});
}

EffectEntity* EffectEntity::Cast(WorldEntity* entity) {
    return CastByClass<EffectEntity>(entity, Descriptor());
}

EffectEntity* EffectEntity::Spawn(uint64_t effectType, const EntityHandle& owner, uint64_t ownerBone,
                                  const Transform& placement) {
    // Files the class first, because the spawn parameters carry just its hash.
    Descriptor();
    SpawnParams params;
    SpawnParams::ConstructAt(&params, kTypeHash, nullptr, placement);
    SpawnParams::Init(&params);
    EffectEntity* effect = Cast(SpawnEntity(&params));
    if (effect == nullptr) return nullptr;
    effect->effectType = effectType;
    effect->effectOwner = owner;
    effect->ownerBone = ownerBone;
    return effect;
}

bool EffectEntity::SetParameter(EffectEntity* effect, uint64_t key, const TypedValue& value) {
    for (uint32_t i = 0; i < effect->parameterCount; ++i) {
        if (effect->parameters[i].key != key) continue;
        effect->parameters[i].value = value;
        return true;
    }
    // Reached for a new key alone, so replacing a value works even when all eight slots are taken.
    if (effect->parameterCount >= kParameterCapacity) return false;
    effect->parameters[effect->parameterCount].key = key;
    effect->parameters[effect->parameterCount].value = value;
    ++effect->parameterCount;
    return true;
}

const TypedValue* EffectEntity::GetParameter(const EffectEntity* effect, uint64_t key) {
    for (uint32_t i = 0; i < effect->parameterCount; ++i) {
        // The pointer leads into the effect's own array: it is valid as long as the effect, and a
        // later SetParameter with the same key changes the value behind it.
        if (effect->parameters[i].key == key) return &effect->parameters[i].value;
    }
    return nullptr;
}
