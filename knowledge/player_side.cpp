/*
 * Tells from the sign of a dot product whether the local player is in front of an object or behind
 * it.
 */
#include "knowledge/player_side.h"

#include "engine/platform/session.h"
#include "engine/world/entity_targets.h"

int32_t GetSideOfLocalPlayer(const Character* /*character*/, const EngineObject* object) {
    const LocalPlayerRecord* player = GetLocalPlayerRecord();
    if (player == nullptr || object == nullptr) return 0;
    Transform frame;
    Transform::InitIdentity(&frame);
    frame.rotation = object->rotation;
    const Vec4 facing = Transform::Rotate(&frame, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    const Vec4 toPlayer = player->position - object->position;
    // Height is left out. A player exactly beside the object gives 0 and counts as in front.
    return toPlayer.x * facing.x + toPlayer.z * facing.z >= 0.0f ? 1 : 2;
}
