#pragma once

// The controller that carries an entity's motion: the engine keeps one for every entity. The
// movement asks for it by id (the empty id: the one carrying the entity now) and tells it to
// stop; the stand-in keeps the stops it was told, as the support objects do.

#include <cstdint>

class WorldEntity;

struct MotionController {
    // The id of the controller every entity has; the empty id (0) asks for it too.
    static constexpr uint64_t kLocomotionId = 0x6c6f636f6d6f7469;

    const WorldEntity* entity = nullptr;
    uint64_t id = kLocomotionId;
    uint32_t stops = 0;
    int32_t lastStopMode = 0;
    int32_t lastStopFlag = 0;

    // The entity's controller under the id; null for a null entity or an id it has none of.
    static MotionController* Find(const WorldEntity* entity, uint64_t id);
    static void Stop(MotionController* controller, int32_t mode, int32_t flag);
    // Drops what is kept for the entity.
    static void Forget(const WorldEntity* entity);
};
