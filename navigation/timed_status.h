#pragma once

// A character's timed status: when it last became noticeable to other teams, with its
// settings (how fast status awareness rises and falls, how long it is remembered).

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/data/curve.h"
#include "engine/world/entity.h"

struct TimedStatusSettings {
    float riseTime;       // seconds
    float fallTime;       // seconds
    float memorySeconds;  // how long a status descriptor keeps status awareness up
    const Curve* normalCurve;
    const Curve* classSCurve;
    float scales[3];      // radius scales: plain, then flagged by mode 0 and by other modes
    float trailReach;     // metres of a followed trail's path a follower takes as reached
    float maxAgeSeconds;  // trail points older than this are not followed
};

struct TimedStatus {
    static constexpr uint8_t kLinked = 1u << 0;  // bit of `flags`
    // The radius scale of a status without settings.
    static constexpr float kDefaultScale = 10.0f;

    const TimedStatusSettings* settings;
    EntityHandle linked;
    uint8_t flags;
    int32_t mode;
    GameTime floorStamp;

    // Never stamped, no settings.
    static void Init(TimedStatus* status);
    // Active once stamped.
    static bool IsActive(const TimedStatus* status);
    // out := the later of the linked entity's team threshold and the floor stamp.
    static GameTime* GetThreshold(const TimedStatus* status, GameTime* out);
    static float GetScale(const TimedStatus* status, bool flag);
    // The status must have settings.
    static float GetTrailReach(const TimedStatus* status);
    // out := the settings' age limit in game time; returns out. The status must have settings.
    static GameTime* GetMaxAge(const TimedStatus* status, GameTime* out);
    // Raises the floor stamp to at least `time`; broadcasting raises the linked entity's team
    // stamp in the trail table too, which re-stamps the team's members.
    static void Stamp(TimedStatus* status, GameTime time, bool broadcast);
    // Whether the status covers the point within the span: never while its linked entity is
    // gone; always without settings. *outLinked (when given) starts false. With settings the
    // status's point query decides, which the engine does not have here: nothing is covered.
    static bool QueryAt(const TimedStatus* status, const Vec4& point, bool* outLinked, const GameTime* span);
    // The stamp broadcast for a team; the never time until one was.
    static GameTime TeamThreshold(uint8_t team);
};
