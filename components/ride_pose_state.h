#pragma once

// The ride pose record: turns a rider's upper body toward what it looks at (state 3 to the
// front, 4 to the back) or holds a pose (1, 2); 0 is none. Timed changes wait for
// nextChangeTime unless force is set. The slot-7 component starts and calms it; the ride
// update advances it.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

class CharacterComponent15;

struct RidePoseState {
    static constexpr GameTime kFirstTurnDelay = 0x16800000000;  // 360 clock units
    static constexpr GameTime kTurnDelay = 0xf000000000;        // 240 clock units
    static constexpr uint64_t kPlainVariant = 0x2683f8748a48101e;
    static constexpr uint64_t kBlockingController = 0xa1b073aa819d8bc9;
    static constexpr float kDefaultReachHalfAngle = 60.0f;  // degrees

    EntityHandle owner;
    uint8_t state;
    GameTime nextChangeTime;
    uint8_t force;
    CharacterComponent15* ride;  // the component that owns the record
    uint32_t actionRequests;

    static void Reset(RidePoseState* pose, const WorldEntity* entity, CharacterComponent15* ride);
    static bool SetState(RidePoseState* pose, int32_t next);
    static bool TryStart(RidePoseState* pose, bool start);
    static void Calm(RidePoseState* pose);
    static void Update(RidePoseState* pose);
    static bool IsActive(const RidePoseState* pose) { return pose->state != 0; }
    static bool IsOwnerLive(const RidePoseState* pose) { return pose->owner.Resolve() != nullptr; }
    static bool IsBlocked(const RidePoseState* pose);
    static void HoldFlags(int32_t state, uint8_t* hold0, uint8_t* hold1);
    static uint64_t EnterActionName(int32_t state);
    static uint64_t ChangeActionName(int32_t state);
    static void ApplyVariant(const RidePoseState* pose, int32_t state);
    static float ReachCosine(const RidePoseState* pose);
};
