/*
 * Keeps one process-wide set of callbacks that the door calls without depending on the code that
 * supplies them. Each registration function writes its own members of the shared set and leaves
 * the rest as they were, so registrations can run in any order. A member stays null until it is
 * registered, so door code must test it before calling. The path check list is a second shared
 * object, handed out by reference in the same way.
 */
#include "entities/types/door/door_hooks.h"

DoorHooks& GetDoorHooks() {
    // Built on the first call, so a registration made from a static initialiser finds it ready.
    static DoorHooks hooks;
    return hooks;
}

bool RegisterCharacterDoorHooks(WorldEntity* (*castCharacter)(WorldEntity*),
                                int32_t (*activeModuleIndex)(const WorldEntity*),
                                bool (*readMover)(const WorldEntity*, Transform*, Vec4*, Vec4*)) {
    DoorHooks& hooks = GetDoorHooks();
    hooks.castCharacter = castCharacter;
    hooks.activeModuleIndex = activeModuleIndex;
    hooks.readMover = readMover;
    return true;
}

bool RegisterStimulusDoorHook(void (*postStimulus)(uint64_t, const Vec4&, const EntityHandle&, float,
                                                   uint64_t)) {
    GetDoorHooks().postStimulus = postStimulus;
    return true;
}

bool RegisterPoseBindingDoorHooks(void* (*create)(WorldEntity*, uint64_t*), void (*release)(void*)) {
    GetDoorHooks().createPoseBinding = create;
    GetDoorHooks().releasePoseBinding = release;
    return true;
}

bool RegisterAreaStampDoorHook(bool (*reset)(int32_t)) {
    GetDoorHooks().resetAreaStamp = reset;
    return true;
}

bool RegisterPathDoorHook(int32_t (*readPath)(const WorldEntity*, Vec4*, int32_t)) {
    GetDoorHooks().readPath = readPath;
    return true;
}

bool RegisterWorldLockDoorHooks(void (*lockShared)(), void (*unlockShared)()) {
    GetDoorHooks().lockWorldShared = lockShared;
    GetDoorHooks().unlockWorldShared = unlockShared;
    return true;
}

PathCheckList& GetPathCheckList() {
    static PathCheckList list;
    return list;
}
