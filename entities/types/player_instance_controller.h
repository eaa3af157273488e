#pragma once

// Drives one linked entity (the instance) in a local player's context on behalf of an owner:
// starts it from the start-up instance descriptor, keeps the owner's transforms flowing into
// it, restarts it when the owner's chosen variant or key changes, and stops it, handing the
// game clock to the stopping instance. Derived controllers choose the timing, the variant and
// the request data through the virtual operations.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/players/player_context.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct AnimClip;

// Set: no controller wants an instance.
extern uint8_t g_playerInstanceSuspended;
// Set: the second start timing starts instances after kSwitchedStartSeconds.
extern uint8_t g_playerInstanceDelayedStart;
// The last answer of PlayVariant.
extern uint8_t g_playerInstanceLastPlay;

// The descriptor every player instance is created from.
InstanceDescriptor* GetPlayerInstanceDescriptor();

class PlayerInstanceController {
public:
    static constexpr uint64_t kTypeKey = 0x46afc6ca375e2a64;
    static constexpr uint64_t kVariantTrack = 0x1a6ff343652268fb;
    static constexpr uint64_t kWeightTrack = 0xf7ef10c0ca03c96a;
    static constexpr uint64_t kClockValue = 0x83aed51d58ee687c;
    static constexpr int32_t kNoVariant = 255;
    static constexpr int32_t kMaxVariants = 10;
    static constexpr GameTime kLongTime = 0x12c00000000;  // 300 s
    static constexpr GameTime kStopSpan = -0x12c00000000;
    static constexpr int64_t kSwitchedStartSeconds = 2;
    static constexpr float kTrackThreshold = 0.5f;
    static constexpr float kWeightThreshold = 0.5f;

    PlayerInstanceController(WorldEntity* owner, uint32_t player);
    virtual ~PlayerInstanceController() = default;

    virtual bool ShouldRefresh() { return false; }
    virtual int32_t ChooseVariant(const AnimClip* clip, Transform transform, float x, float value,
                                  bool clipChanged) = 0;
    virtual uint64_t GetValueA() { return 0; }
    virtual uint64_t GetValueB() { return 0; }
    virtual void GetStartTiming(GameTime* time, int32_t* mode) { SwitchedTiming(time, mode); }
    virtual void GetStopTiming(GameTime* time, int32_t* mode) { LongTiming(time, mode); }
    virtual void OnBeforeStart() {}
    virtual void OnStarted() {}
    virtual void FillRequest(InstanceRequest* /*request*/) {}
    virtual void GetTypeKey(uint64_t* out) { *out = kTypeKey; }

    // The two timings that come with the base: 300 s in mode 3, and (the switch ? a few
    // seconds : 0) in mode 1.
    static void LongTiming(GameTime* time, int32_t* mode);
    static void SwitchedTiming(GameTime* time, int32_t* mode);

    void Start(const void* data);
    void Stop();
    void SyncOwner();
    bool PlayVariant(const AnimClip* clip, const Transform& transform, float x, float value);
    void Update(const void* data);

    // A variant drawn among the clip's numbered variant tracks (1, 2, ... in a row, at most
    // 10); kNoVariant without tracks, a clip or an owner.
    int32_t RandomVariant(uint64_t clipKey) const;
    bool GetInstanceValue(int32_t* out) const;
    bool GetInstanceFrame(Vec4 out[2]) const;
    bool GetOriginIfStarted(Transform* out) const;
    bool IsInstanceAlive() const;

    Transform origin;
    EntityHandle instance;
    EntityHandle owner;
    int32_t variant = kNoVariant;
    uint32_t player = 0;
    const AnimClip* clip = nullptr;
    uint8_t started = 0;

private:
    InstanceEntity* Instance() const;
    PlayerContext* Context() const;
    void StopPath();
};
