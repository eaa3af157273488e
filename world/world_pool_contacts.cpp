/*
 * Refreshes a character's contact bit and contact radius from where the player stands;
 * UpdateContacts asks IsCandidate once and derives both values from that answer.
 */
#include "world/world_pool_contacts.h"

#include <cmath>

#include "character/core/character_base.h"
#include "engine/players/player_body.h"

namespace {

constexpr uint8_t kCandidateBit = 0x01;

bool IsCandidate(const CharacterBase* character, const WorldEntity* player) {
    if (player == nullptr) return false;
    const PlayerPhysicsObject* body = PlayerPhysicsObject::Of(player);
    if (body == nullptr || !PlayerPhysicsObject::IsContactEnabled(body)) return false;
    const float dx = player->transform.position.x - character->transform.position.x;
    const float dz = player->transform.position.z - character->transform.position.z;
    // Squared distances spare a square root; with range 3, offsets 2 and 2 give 8 < 9 and pass,
    // while exactly 3 away fails.
    return dx * dx + dz * dz < WorldPool::kContactCandidateRange * WorldPool::kContactCandidateRange;
}

}  // namespace

namespace WorldPool {

void UpdateContacts(CharacterBase* character, const WorldEntity* player) {
    const bool candidate = IsCandidate(character, player);
    if (candidate) {
        character->contactFlag |= kCandidateBit;
    } else {
        character->contactFlag &= static_cast<uint8_t>(~kCandidateBit);
    }
    const float target = candidate ? character->GetDefaultReach() : 0.0f;
    // Closes a quarter of the gap per call: from 0 towards a reach of 1 it goes 0.25, then 0.4375.
    character->contactRadius += (target - character->contactRadius) * kContactRadiusFollow;
}

}  // namespace WorldPool
