/*
 * Walks the entity pool once and keeps the best-scoring character that passes the removal tests,
 * where the score is the squared distance, raised for characters outside the visible list.
 */
#include "targeting/farthest_removable.h"

#include "character/character_fwd.h"
#include "engine/world/entity_state.h"
#include "engine/world/population.h"
#include "engine/world/transform.h"
#include "engine/world/world.h"
#include "engine/world/world_queries.h"
#include "options/local_player_team.h"
#include "targeting/character_reads.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

Character* FindFarthestRemovableCharacter(uint8_t flag) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return nullptr;
    // Stays 0 if the call below writes no team.
    uint8_t localTeam = 0;
    GetLocalPlayerTeam(&localTeam);
    const Vec4 reference = GetReferencePosition();
    Character* farthest = nullptr;
    // Below any squared distance, so a character standing exactly at the reference position can
    // still be chosen.
    float best = -1.0f;
    WalkEntityPool(
        &manager->entityPool, &manager->worldLock, EntityFilter::Default, [&](WorldEntity* entity) {
            Character* character = CastToCharacter(entity);
            if (character == nullptr || TeamRelations::AreAllied(EntityOf(character)->team, localTeam))
                return true;
            if (Entity::GetAnimationComponent(EntityOf(character)) == nullptr) return true;
            if (!Population::PassesRemovalTest(EntityOf(character)) || !MayCharacterBeRemoved(character))
                return true;
            if (IsKeptFromRemoval(character)) return true;
            const bool visible = Population::IsInVisibleList(EntityOf(character));
            if (visible && flag != 0) return true;
            float distance = DistanceSquared3(EntityOf(character)->transform.position, reference);
            // A factor of 4 on the square doubles the distance: a hidden character 10 units away
            // scores 400 and beats a visible one at 19 units, which scores 361.
            if (!visible) distance *= kHiddenDistanceFactor;
            // On a tie the character met first stays.
            if (distance > best) {
                best = distance;
                farthest = character;
            }
            return true;
        });
    return farthest;
}
