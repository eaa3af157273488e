/*
 * Describes the loose piece class to the type registry and spawns its entities through the
 * engine's general spawn call, copying the rest of the request onto the new entity afterwards.
 */
#include "engine/effects/loose_piece_entity.h"

#include "engine/world/registered_class.h"
#include "engine/world/world.h"

namespace {

void* CreatePiece(void* /*argument*/, void* place) {
    return FactoryCreate<LoosePieceEntity>(place);
}

}  // namespace

LoosePieceEntity::LoosePieceEntity() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ClassDescriptor* LoosePieceEntity::Descriptor() {
    return FiledDescriptor<LoosePieceEntity, WorldEntity>(
        {kTypeHash, kWorldEntityTypeHash, CreatePiece, sizeof(LoosePieceEntity)});
}

LoosePieceEntity* LoosePieceEntity::Cast(WorldEntity* entity) {
    return CastByClass<LoosePieceEntity>(entity, Descriptor());
}

LoosePieceEntity* LoosePieceEntity::Spawn(const Request& request) {
    // Called for its effect alone: the class record, with its hash and factory, is handed over
    // before a spawn by that hash is requested.
    Descriptor();
    SpawnParams params;
    SpawnParams::ConstructAt(&params, kTypeHash, nullptr, request.placement);
    SpawnParams::Init(&params);
    LoosePieceEntity* piece = Cast(SpawnEntity(&params));
    if (piece == nullptr) return nullptr;
    // Filled in only after SpawnEntity returns, so code that runs during the spawn cannot rely on
    // the request's body, name or poses.
    piece->body = request.body;
    piece->pieceName = request.pieceName;
    for (int32_t i = 0; i < kPoseCount; ++i) piece->poses[i] = request.poses[i];
    return piece;
}
