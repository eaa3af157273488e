// The world's concealment walk: every character against the player's view, once a frame.

#include "character/class/character.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

void WorldEntityManager::UpdateAllConcealment() {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return;
    Character* player = Character::Cast(GetPlayerCharacter());
    const bool viewReady = player != nullptr && player->IsViewReady();
    WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::Default,
                   [&](WorldEntity* entity) {
                       Character* character = Character::Cast(entity);
                       if (character == nullptr) return true;
                       if (!viewReady) {
                           character->ResetConcealment();
                       } else if (ClockOf(character)->rate != 0.0f) {
                           Character::UpdateConcealment(character, player);
                       }
                       return true;
                   });
}
