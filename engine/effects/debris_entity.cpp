/*
 * Registers the debris class, reads the debris key from the spawn parameters and keeps a small
 * table of material parameters in two parallel arrays.
 */
#include "engine/effects/debris_entity.h"

#include "engine/world/registered_class.h"
#include "engine/world/world.h"

namespace {

void* CreateDebris(void* /*argument*/, void* place) {
    return FactoryCreate<DebrisEntity>(place);
}

}  // namespace

DebrisEntity::DebrisEntity() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ClassDescriptor* DebrisEntity::Descriptor() {
    return FiledDescriptor<DebrisEntity, WorldEntity>(
        {kTypeHash, kWorldEntityTypeHash, CreateDebris, sizeof(DebrisEntity)});
}

DebrisEntity* DebrisEntity::Cast(WorldEntity* entity) {
    return CastByClass<DebrisEntity>(entity, Descriptor());
}

void DebrisEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    WorldEntity::SpawnInit(out, params);
    // Without a parameter set debrisKey keeps its default of 0, the same value that is passed as
    // the fallback here.
    if (params != nullptr) debrisKey = SpawnParameterSet::GetU64(params, kDebrisKeyParameter, 0);
}

bool DebrisEntity::SetMaterialParameter(uint64_t key, uint64_t value) {
    for (int32_t i = 0; i < parameterCount; ++i) {
        if (parameterKeys[i] != key) continue;
        parameterValues[i] = value;
        return true;
    }
    // Known keys were handled above, so a full table still accepts new values for them: with 16
    // keys held, changing one succeeds and a seventeenth is refused.
    if (parameterCount == kMaxParameters) return false;
    parameterKeys[parameterCount] = key;
    parameterValues[parameterCount] = value;
    ++parameterCount;
    return true;
}
