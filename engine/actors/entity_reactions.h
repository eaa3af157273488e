#pragma once

// What the engine keeps of the requests reactions make of an entity: a return to its default
// pose, a state notice with its text, and the object it now uses.

#include <cstdint>
#include <string>

#include "engine/world/entity.h"

struct EngineObject;

// What an entity's animation reacts through: the last reaction it was asked to play.
struct ReactionTarget {
    uint64_t lastName = 0;
    float strength = 0.0f;
    int32_t mode = 0;
    float value = 0.0f;
    float weight = 0.0f;
    uint32_t triggers = 0;

    static void Trigger(ReactionTarget* target, uint64_t name, float strength, int32_t mode, float value,
                        float weight);
};

struct EntityReactionState {
    uint32_t defaultPoseRequests = 0;
    float defaultPoseBlend = 0.0f;
    uint32_t stateNotices = 0;
    std::string lastNotice;
    EngineObject* usedObject = nullptr;
    float busyFor = 0.0f;
    ReactionTarget* reactionTarget = nullptr;
};

namespace Entity {
void RequestDefaultPose(const WorldEntity* entity, int32_t one, uint64_t name, float blend, int32_t zero);
void NotifyState(const WorldEntity* entity, float time, const char* text, int32_t one);
void SetUsedObject(const WorldEntity* entity, EngineObject* object);
// The entity is busy for the span (seconds); the second value is the engine's.
void SetBusyFor(const WorldEntity* entity, float seconds, float span);
// A copy of what was kept for the entity (all empty for one never asked).
// The entity's reaction target (not owned), or null while it has none.
ReactionTarget* GetReactionTarget(const WorldEntity* entity);
void SetReactionTarget(const WorldEntity* entity, ReactionTarget* target);
EntityReactionState GetReactionState(const WorldEntity* entity);
void ForgetReactionState(const WorldEntity* entity);
}  // namespace Entity
