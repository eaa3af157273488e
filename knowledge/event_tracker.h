#pragma once

// A character's event memory: the entity it tracks and the stamps of what happened to it.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/navigation/location_ref.h"
#include "engine/world/entity.h"

class Character;

class EventTracker {
public:
    virtual ~EventTracker() = default;

    // Two signals the character passes on; the tracker takes no action on either.
    static void OnSignalA(EventTracker* tracker, const Character* character) { (void)tracker, (void)character; }
    static void OnSignalB(EventTracker* tracker, const Character* character) { (void)tracker, (void)character; }

    // False when the tracker's time gates forbid an event of the character for the observer;
    // the tracker keeps no gates, so nothing is forbidden.
    static bool MayTrigger(const EventTracker* tracker, const Character* character, const Character* observer) {
        (void)tracker, (void)character, (void)observer;
        return true;
    }

    // A target the character is told to act on: a point (in point mode) or an entity. A point
    // equal to kNoPosition in x, y and z is not set.
    struct TargetSpec {
        Vec4 point = kNoPosition;
        EntityHandle entity;
        uint8_t pointMode = 0;
    };
    static constexpr int32_t kPartnerSpec = 0;
    static constexpr int32_t kFirstSpec = 1;
    static constexpr int32_t kSecondSpec = 2;

    // now minus the tracker's last registration of the player character (never before one).
    static GameTime TimeSinceOrNever(const EventTracker* tracker, GameTime now) { return now - tracker->playerStamp; }

    EntityHandle tracked;  // the entity the tracker follows; may go stale
    TargetSpec targetSpecs[3];
    uint8_t watchByte = 0;
    GameTime playerStamp = kNeverTime;
};

// Answered from the character alone: its item-use gate holds, no record blocks it, and its
// fallback tracked entity is an actor.
bool IsEntityEligible(const EventTracker* tracker, const Character* character);
