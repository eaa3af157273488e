/*
 * Makes companion entities and tells the entity code who their parent is. Create stores a handle
 * to the parent and copies its transform once; CompanionParent later resolves that handle on
 * request.
 */
#include "engine/render/companion_entity.h"

#include "engine/world/entity_parent.h"
#include "engine/world/messages.h"

namespace {

WorldEntity* CompanionParent(const WorldEntity* entity) {
    const auto* companion = dynamic_cast<const CompanionEntity*>(entity);
    return companion != nullptr ? companion->parent.Resolve() : nullptr;
}

// The constant exists so that its initialiser registers the callback during static initialisation.
[[maybe_unused]] const bool g_companionParentRegistered = Entity::RegisterParentSource(CompanionParent);

}  // namespace

void CompanionEntity::HandleMessage(NamedMessage* message) {
    // The count is tested before the argument is read. Messages of another shape leave the
    // previous state in place.
    if (message->argCount < 1 || message->Arg(0).tag != ValueTag::Float) return;
    state = message->id;
    stateArgument = message->Arg(0).GetFloat();
}

CompanionEntity* CompanionEntity::Create(WorldEntity* parent, uint64_t name, uint64_t partName) {
    if (parent == nullptr) return nullptr;
    auto* companion = new CompanionEntity;
    companion->engineOwned = 1;
    companion->nameHash = name;
    companion->parent = parent->GetHandle();
    companion->transform = parent->transform;
    companion->part.name = partName;
    return companion;
}

void CompanionEntity::Configure(CompanionEntity* companion, uint32_t mode) {
    companion->configuration = mode;
}

// Accepts a null companion, which has no part.
CompanionEntity::Part* CompanionEntity::FindPart(CompanionEntity* companion, uint64_t name) {
    return companion != nullptr && companion->part.name == name ? &companion->part : nullptr;
}
