// What the doors ask of characters: whether an entity is one, its active behaviour module,
// its snapshot as a mover, its planned path, and its animation state.

#include <algorithm>

#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "engine/navigation/point_sequence.h"
#include "entities/types/door/door_hooks.h"

namespace {

WorldEntity* CastCharacter(WorldEntity* entity) {
    return Character::CastAny(entity);
}

int32_t ActiveModule(const WorldEntity* entity) {
    const Character* character = Character::CastAny(const_cast<WorldEntity*>(entity));
    return character != nullptr ? Character::GetActiveModuleIndex(character) : -1;
}

// A mover: a valid character snapshot whose entity is in use.
bool ReadMover(const WorldEntity* entity, Transform* transform, Vec4* velocity, Vec4* offset) {
    const CharacterSnapshot* snapshot = CharacterSnapshot::CastAny(entity->attachedState);
    if (snapshot == nullptr || !snapshot->IsValid() ||
        (snapshot->flags & CharacterSnapshot::kOutOfUseFlag) != 0)
        return false;
    *transform = snapshot->transform;
    entity->GetMotion(velocity);
    *offset = Vec4{};
    return true;
}

// The path's points are the character's own: they are taken into the world here.
int32_t ReadPath(const WorldEntity* entity, Vec4* out, int32_t capacity) {
    const Character* character = Character::CastAny(const_cast<WorldEntity*>(entity));
    const PointSequence* path = character != nullptr ? character->GetMovementPath() : nullptr;
    if (path == nullptr) return 0;
    const int32_t count = std::min(static_cast<int32_t>(path->count), capacity);
    for (int32_t i = 0; i < count; ++i) {
        Vec4 local;
        path->GetPoint(static_cast<uint32_t>(i), &local);
        out[i] = Transform::TransformPoint(&character->transform, local);
    }
    return count;
}

const bool kCharacterDoorHooks = RegisterCharacterDoorHooks(&CastCharacter, &ActiveModule, &ReadMover);
const bool kPathDoorHook = RegisterPathDoorHook(&ReadPath);

}  // namespace
