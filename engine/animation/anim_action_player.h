#pragma once

// Plays one named action on its owner's animation component. Signalling a graph state (or
// playing an action) starts it; the action plays while the owner's graph stays blocked in
// it, and the state word reads 1 while it plays and 3 once it has played out (0 when it never
// started, was stopped or aborted). Its owner updates it once a frame.

#include <cstdint>
#include "engine/animation/action_blend_record.h"

#include "engine/world/transform.h"

struct AnimationComponent;
struct AnimState;
struct TargetParams;

// Placements kept in an array, each under an id that changes when its slot is reused.
struct ActionPlacement {
    uint32_t id = 0;
    Transform transform;
};
struct ActionPlacementArray {
    const ActionPlacement* elements = nullptr;
    int32_t count = 0;
};
// A placement a player's action is linked to: it resolves while the element at the index
// still carries the id.
struct ActionPlacementRef {
    const ActionPlacementArray* array = nullptr;
    int32_t index = 0;
    uint32_t id = 0;

    static const ActionPlacement* Resolve(const ActionPlacementRef& ref) {
        if (ref.array == nullptr || ref.index < 0 || ref.index >= ref.array->count) return nullptr;
        const ActionPlacement* element = &ref.array->elements[ref.index];
        return element->id == ref.id ? element : nullptr;
    }
};

struct AnimActionPlayer {
    static constexpr uint32_t kPlaying = 1;
    static constexpr uint32_t kEnded = 3;

    AnimationComponent* animation = nullptr;
    uint64_t action = 0;
    uint32_t state = 0;
    uint32_t updates = 0;
    // Of the action playing (or played last): its id (a serial, never 0 once one played), the
    // kind it was played with, seconds played, the last signal it took and its target.
    uint32_t id = 0;
    int32_t kind = 0;
    float elapsed = 0.0f;
    uint64_t lastSignal = 0;
    Transform target;
    uint8_t hasTarget = 0;
    uint32_t blendsSet = 0;
    Transform blendAlignment;
    float blendTimeLimit = -1.0f;
    // The blend the action aligns with, and whether an alignment was set since it started.
    ActionBlendRecord blendRecord;
    uint8_t hasAlignment = 0;
    float startTime = 0.0f;  // the normalised time the action started at
    ActionPlacementRef linkedPlacement;
    // The bound form plays a clip through a graph parameter instead of a graph state: it plays
    // until the clip's length has run, and its parameter carries the clip's transition.
    uint64_t boundParameter = 0;
    float boundDuration = 0.0f;
    float targetBlend[2] = {-1.0f, -1.0f};
    uint8_t targetMode = 0;

    static void ConstructPlain(AnimActionPlayer* player) { *player = AnimActionPlayer{}; }
    static void ConstructBound(AnimActionPlayer* player, uint64_t parameter) {
        *player = AnimActionPlayer{};
        player->boundParameter = parameter;
    }
    // Starts the clip of the key on the bound parameter; false, with nothing playing, without
    // the component, the parameter or a filed clip of that key.
    static bool PlayBound(AnimActionPlayer* player, AnimationComponent* animation, uint64_t clip, float start,
                          float blend, int32_t variant, int32_t a, int32_t b, int32_t kind);

    static void Signal(AnimActionPlayer* player, AnimationComponent* animation, uint64_t state, int32_t a,
                       int32_t b, float blend, uint64_t id);
    // Starts the action with the request's parameters (null: the defaults); false, with nothing
    // playing, without an animation component.
    static bool Play(AnimActionPlayer* player, AnimationComponent* animation, uint64_t action,
                     const TargetParams* params, int32_t kind);
    // Hands the playing action a signal; false while nothing plays.
    static bool Signal(AnimActionPlayer* player, uint64_t signal, int32_t mode, const Transform* transform);
    static void Update(AnimActionPlayer* player);
    static void Abort(AnimActionPlayer* player);
    static void Stop(AnimActionPlayer* player) { Abort(player); }
    static bool IsPlaying(const AnimActionPlayer* player) { return player->state == kPlaying; }
    static float GetElapsed(const AnimActionPlayer* player) { return player->elapsed; }
    // The graph state the playing action runs in, or null while nothing plays.
    static AnimState* GetActiveNode(const AnimActionPlayer* player);
    static void ClearTarget(AnimActionPlayer* player) { player->hasTarget = 0; }
    static void SetTarget(AnimActionPlayer* player, const Transform& target) {
        player->target = target;
        player->hasTarget = 1;
    }
    // The same with the blend the action aligns to the target with: two floats and a mode.
    static void SetTarget(AnimActionPlayer* player, const Transform& target, float a, float b, uint8_t mode) {
        SetTarget(player, target);
        player->targetBlend[0] = a;
        player->targetBlend[1] = b;
        player->targetMode = mode;
    }
    // The alignment blend the action follows to its target; counted, as the stand-in aligns
    // nothing.
    static void SetBlend(AnimActionPlayer* player) { ++player->blendsSet; }
    // The same with the placement the action aligns to (relative to its owner) and the time
    // it has for it, which the player keeps.
    static void SetBlend(AnimActionPlayer* player, const Transform& alignment, float timeLimit) {
        player->blendAlignment = alignment;
        player->blendTimeLimit = timeLimit;
        player->hasAlignment = 1;
        ++player->blendsSet;
    }
    // The same with the blend record the alignment follows, which the player keeps a copy of.
    static void SetBlend(AnimActionPlayer* player, const ActionBlendRecord& record,
                         const Transform& alignment, float timeLimit) {
        player->blendRecord = record;
        SetBlend(player, alignment, timeLimit);
    }
    static bool HasAlignment(const AnimActionPlayer* player) { return player->hasAlignment != 0; }
};
