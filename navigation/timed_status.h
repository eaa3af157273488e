#pragma once

// A character's timed status about a reported place: the report it holds (when, where and
// who caused it), whether that report is newer than what the character and its team have
// acknowledged, and the search a character runs on it (its end time, durations and timers).

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/data/curve.h"
#include "engine/world/entity.h"
#include "engine/world/location_ref.h"

struct TimedStatusSettings {
    float riseTime;       // seconds
    float fallTime;       // seconds
    float memorySeconds;  // how long a status descriptor keeps status awareness up
    const Curve* normalCurve;
    const Curve* classSCurve;
    float scales[3];      // radius scales: plain, then flagged by mode 0 and by other modes
    float trailReach;     // metres of a followed trail's path a follower takes as reached
    float maxAgeSeconds;  // trail points older than this are not followed
    // How long a report counts as fresh, and a search's default length (seconds; 0 or less:
    // unlimited).
    float freshTime = 0.0f;
    float duration = 0.0f;
    // A search looks around within this horizontal radius of the reported place; its look
    // values: the turn spread, then the highest and lowest spare value.
    float searchRadius = 0.0f;
    float lookValues[3] = {};
};

// A report: its kind (255 a direct sighting of the source), when it was made, the place it
// names and the entity that caused it.
struct TimedStatusRecord {
    static constexpr uint8_t kSighting = 255;

    uint8_t kind = 0;
    GameTime stamp = kNeverTime;
    LocationRef extraLocation;
    LocationRef location;
    EntityHandle source;

    static TimedStatusRecord* Init(TimedStatusRecord* record);
};

struct TimedStatus {
    static constexpr uint8_t kLinked = 1u << 0;  // bit of `flags`: a report was adopted
    static constexpr uint8_t kHasLocation = 1u << 1;
    static constexpr uint8_t kThirdFlag = 1u << 2;
    // The radius scale of a status without settings.
    static constexpr float kDefaultScale = 10.0f;
    // A sighting keeps the status active this long after it whatever was acknowledged.
    static constexpr GameTime kSightingSpan = GameTime{3000} << 32;
    static constexpr int32_t kHistorySize = 18;
    static constexpr int32_t kHistoryRead = 9;

    const TimedStatusSettings* settings;
    EntityHandle linked;
    uint8_t flags;
    int32_t mode;  // 0 normal, 1 direct sightings only, 2 suspended
    GameTime floorStamp;
    // The adopted report; its stamp is the status's start time.
    TimedStatusRecord current;
    // The reports kept by the last consuming pass, newest first; the first nine are read.
    TimedStatusRecord history[kHistorySize];
    // When the search on the status ends (never: no end set), and since when it was extended.
    GameTime endTime;
    GameTime extendedSince;
    // The length a search on the status runs; set by the searching module.
    GameTime searchDuration;
    // The second and third timers: when each runs out (never: not armed).
    GameTime secondTimer;
    GameTime thirdTimer;
    // When the status mode that Timer::Arm set runs out (never: it does not).
    GameTime modeExpiry;

    // Never stamped, no settings, no report.
    static void Init(TimedStatus* status);
    // Drops the adopted report: floor and start never, kind 0, no location.
    static void ResetCurrent(TimedStatus* status);
    // Takes the report as the current one, with its place.
    static void Adopt(TimedStatus* status, const TimedStatusRecord& record);
    // Active while the start time is later than what the team and the character acknowledged;
    // a sighting stays active for kSightingSpan after it.
    static bool IsActive(const TimedStatus* status);
    // out := the later of the linked entity's team threshold and the floor stamp.
    static GameTime* GetThreshold(const TimedStatus* status, GameTime* out);
    static float GetScale(const TimedStatus* status, bool flag);
    // The status must have settings.
    static float GetTrailReach(const TimedStatus* status);
    // out := the settings' age limit in game time; returns out. The status must have settings.
    static GameTime* GetMaxAge(const TimedStatus* status, GameTime* out);
    // out := the settings' search length (far future without one or for 0 and less).
    static GameTime* GetDuration(const TimedStatus* status, GameTime* out);
    // Raises the floor stamp to at least `time`; broadcasting raises the linked entity's team
    // stamp in the trail table too, which re-stamps the team's members.
    static void Stamp(TimedStatus* status, GameTime time, bool broadcast);
    // The end time runs `duration` past the later of now and the end already set.
    static void Extend(TimedStatus* status, GameTime duration);
    // Whether the status covers the point within the span: never while its linked entity is
    // gone; always without settings. *outLinked (when given) starts false. With settings the
    // status's point query decides, which the engine does not have here: nothing is covered.
    static bool QueryAt(const TimedStatus* status, const Vec4& point, bool* outLinked, const GameTime* span);
    // The oldest kept report later than `stamp` that is not past the age limit; false when
    // none is, or for a stamp not later than the zero time.
    static bool FindFirstSince(const TimedStatus* status, GameTime stamp, TimedStatusRecord* out);
    // Arms a timer to run out `duration` after the linked entity's now; never for a duration
    // not above the never threshold.
    static void ArmTimer(const TimedStatus* status, GameTime* timer, GameTime duration);
    // The owner's frame step: a status mode armed for a time (Timer::Arm) goes back to mode 0
    // once that time has come.
    static void Step(TimedStatus* status);
    // The stamp broadcast for a team; the never time until one was.
    static GameTime TeamThreshold(uint8_t team);
};

namespace Timer {
// Sets the status mode; it runs out `*duration` after the game clock's now, or never for a
// duration not above the shortest one (kNeverThreshold). Returns the expiry.
GameTime Arm(TimedStatus* status, int32_t mode, const GameTime* duration);
}  // namespace Timer
