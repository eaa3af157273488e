/*
 * Copies a request's values into a restored character's state and finds that state through a
 * registered function. The release store pairs with the acquire load, so a thread that sees the
 * lookup also sees what was written before it was set.
 */
#include "options/restored_character.h"

#include <atomic>
#include <cstring>

#include "engine/world/entity_type_hash.h"

namespace {

std::atomic<RestoredCharacter::StateLookup> g_lookup{nullptr};

}  // namespace

void RestoredCharacterState::TakeRequest(RestoredCharacterState* state, const RestoreRequest* request) {
    state->storedPriority = request->spawnWord;
    state->restoredValueFlag = request->body.flagA;
    state->restoredNameValue = request->body.effectiveName;
    state->restoredTypeValue = request->body.typeValue;
    // Cleared first, so the bytes after the extra value, or the whole block when the request has
    // none, keep nothing from an earlier request.
    std::memset(state->extraBlock, 0, sizeof(state->extraBlock));
    if (request->body.hasExtraBlock != 0)
        std::memcpy(state->extraBlock, &request->body.extraValue, sizeof(request->body.extraValue));
    state->spawnKind = RestoreRequest::kSpawnKind;
    // The request is copied by value, but its physicsDefinition pointer still refers to the same
    // object.
    state->spawnRecord = *request;
}

void RestoredCharacter::SetStateLookup(StateLookup lookup) {
    g_lookup.store(lookup, std::memory_order_release);
}

RestoredCharacterState* RestoredCharacter::StateOf(WorldEntity* entity) {
    const StateLookup lookup = g_lookup.load(std::memory_order_acquire);
    // The type check comes before the call, so the lookup is handed only entities of kTypeHash.
    if (entity == nullptr || lookup == nullptr || !IsRestored(entity)) return nullptr;
    return lookup(entity);
}

bool RestoredCharacter::IsRestored(const WorldEntity* entity) {
    return GetEntityTypeHash(entity) == kTypeHash;
}
