// The moves tasks ask of the engine's locomotion reach the character's movement component:
// the locomotion walks the character, and the movement, given the straight path the
// locomotion walks as the owner's path, follows it with its own states (and, while it moves,
// the link of its support object shapes the locomotion's steps).

#include <algorithm>

#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "components/character_component0.h"
#include "components/character_reads.h"
#include "engine/animation/locomotion_data.h"
#include "engine/navigation/locomotion.h"

namespace {

// Only a character whose animation data has locomotion sets can move its movement component.
bool HandMoveToMovement(WorldEntity* entity, const Vec4& goal, const MoveSettings& settings) {
    Character* character = CastAnyToCharacter(entity);
    if (character == nullptr || Entity::GetLocomotionData(entity) == nullptr) return false;
    CharacterComponent0* movement = CharacterComponentTable::GetMotionComponent(ComponentTableOf(character));
    if (movement == nullptr) return false;
    const Vec4 from = entity->transform.position;
    PathObject& path = *PathOf(character);
    path.points[0] = Vec4{from.x, from.y, from.z, 1.0f};
    path.points[1] = Vec4{goal.x, goal.y, goal.z, 1.0f};
    path.count = 2;
    path.flags = PathObject::kProducedFlag;
    MovementRequest request;
    request.kind = MovementRequest::kMove;
    request.mode = std::clamp(settings.moveMode, 0, 2);
    request.direction = goal - from;
    request.followOwnerPath = 1;
    CharacterComponent0::SubmitRequest(movement, request);
    return true;
}

[[maybe_unused]] const bool g_handOffSet = [] {
    Locomotion::SetMoveHandOff(&HandMoveToMovement);
    return true;
}();

}  // namespace
