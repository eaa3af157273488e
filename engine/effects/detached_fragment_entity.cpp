/*
 * Registers the fragment class and spawns fragments from a request. Spawn makes the entity at the
 * requested placement, then copies the body's handle, the name and the poses into it, so the
 * request need not outlive the call.
 */
#include "engine/effects/detached_fragment_entity.h"

#include "engine/world/registered_class.h"
#include "engine/world/world.h"

namespace {

void* CreateFragment(void* /*argument*/, void* place) {
    return FactoryCreate<DetachedFragmentEntity>(place);
}

}  // namespace

DetachedFragmentEntity::DetachedFragmentEntity() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ClassDescriptor* DetachedFragmentEntity::Descriptor() {
    return FiledDescriptor<DetachedFragmentEntity, WorldEntity>(
        {kTypeHash, kWorldEntityTypeHash, CreateFragment, sizeof(DetachedFragmentEntity)});
}

DetachedFragmentEntity* DetachedFragmentEntity::Cast(WorldEntity* entity) {
    return CastByClass<DetachedFragmentEntity>(entity, Descriptor());
}

DetachedFragmentEntity* DetachedFragmentEntity::Spawn(const Request& request) {
    // Called for its effect, not its result: the class is filed before the spawn below asks for it
    // by hash.
    Descriptor();
    SpawnParams params;
    SpawnParams::ConstructAt(&params, kTypeHash, nullptr, request.placement);
    SpawnParams::Init(&params);
    DetachedFragmentEntity* fragment = Cast(SpawnEntity(&params));
    // Cast gives null both for a failed spawn and for an entity of another class, so this one test
    // covers the two.
    if (fragment == nullptr) return nullptr;
    fragment->body = request.body;
    fragment->fragmentName = request.fragmentName;
    for (int32_t i = 0; i < kPoseCount; ++i) fragment->poses[i] = request.poses[i];
    return fragment;
}
