// The world's concealment walk: every character against the player's view, once a frame.

#include "character/character_fwd.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "world/character_reads.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

// The player and its view are judged once, before the walk, so one pass treats all characters
// alike. Without a ready view even characters with a stopped clock are reset; with one, a
// character whose clock rate is 0 keeps its last concealment. The callback returns true on each
// path because false would end the walk early.
void WorldEntityManager::UpdateAllConcealment() {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return;
    Character* player = CastToCharacter(GetPlayerCharacter());
    const bool viewReady = player != nullptr && IsCharacterViewReady(player);
    WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::Default,
                   [&](WorldEntity* entity) {
                       Character* character = CastToCharacter(entity);
                       if (character == nullptr) return true;
                       if (!viewReady) {
                           ResetConcealmentOf(character);
                       } else if (ClockOf(EntityOf(character))->rate != 0.0f) {
                           UpdateConcealmentOf(character, player);
                       }
                       return true;
                   });
}
