#pragma once

// A character's event memory: the entity it tracks and the stamps of what happened to it.

#include <cstddef>
#include <cstdint>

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

    EntityHandle tracked;  // the entity the tracker follows; may go stale
};

// Answered from the character alone: its item-use gate holds, no record blocks it, and its
// fallback tracked entity is an actor.
bool IsEntityEligible(const EventTracker* tracker, const Character* character);
