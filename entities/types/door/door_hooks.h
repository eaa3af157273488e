#pragma once

// What the door asks of the folders above this one (the character class, the knowledge and
// animation controllers, the gameplay tables): they register their answers at start-up. An
// answer nobody registered is the neutral one: no character, no stimulus, no binding.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct DoorHooks {
    // Character::CastAny: the entity when it is a character, else null.
    WorldEntity* (*castCharacter)(WorldEntity* entity) = nullptr;
    // Character::GetActiveModuleIndex of a character; -1 for none.
    int32_t (*activeModuleIndex)(const WorldEntity* character) = nullptr;
    // StimulusRing::PostAtPosition(name, position, source, value, extra).
    void (*postStimulus)(uint64_t name, const Vec4& position, const EntityHandle& source, float value,
                         uint64_t extra) = nullptr;
    // PoseBinding::Create(entity, pose block) and the release of what it made.
    void* (*createPoseBinding)(WorldEntity* entity, uint64_t* block) = nullptr;
    void (*releasePoseBinding)(void* binding) = nullptr;
    // AreaStampTable::Reset(index): false when the index lies outside the table.
    bool (*resetAreaStamp)(int32_t index) = nullptr;
    // The planned path of a character with a path follower: up to `capacity` points into out,
    // the count (0 for none).
    int32_t (*readPath)(const WorldEntity* entity, Vec4* out, int32_t capacity) = nullptr;
    // The world lock, taken shared around walks of the world's entities.
    void (*lockWorldShared)() = nullptr;
    void (*unlockWorldShared)() = nullptr;
    // Whether the entity's attached state is a character snapshot of a mover (its flag byte
    // without bit 0x10), with the snapshot's transform, velocity and motion offset.
    bool (*readMover)(const WorldEntity* entity, Transform* transform, Vec4* velocity,
                      Vec4* offset) = nullptr;
};

// The hooks as registered so far; registration replaces only the members it sets.
DoorHooks& GetDoorHooks();
// Returns true so a static initialiser can keep the call.
bool RegisterCharacterDoorHooks(WorldEntity* (*castCharacter)(WorldEntity*),
                                int32_t (*activeModuleIndex)(const WorldEntity*),
                                bool (*readMover)(const WorldEntity*, Transform*, Vec4*, Vec4*));
bool RegisterPathDoorHook(int32_t (*readPath)(const WorldEntity*, Vec4*, int32_t));
bool RegisterWorldLockDoorHooks(void (*lockShared)(), void (*unlockShared)());
bool RegisterStimulusDoorHook(void (*postStimulus)(uint64_t, const Vec4&, const EntityHandle&, float,
                                                   uint64_t));
bool RegisterPoseBindingDoorHooks(void* (*create)(WorldEntity*, uint64_t*), void (*release)(void*));
bool RegisterAreaStampDoorHook(bool (*reset)(int32_t));

// The characters whose planned paths every door checks against its leaf: filled outside the
// door unit; a count above the capacity is read as the capacity.
struct PathCheckList {
    static constexpr uint32_t kCapacity = 16;
    EntityHandle entries[kCapacity];
    uint32_t count = 0;
    uint32_t words[2] = {};
};
PathCheckList& GetPathCheckList();
