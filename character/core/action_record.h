#pragma once

// The record of a character's current action, as the late update reads it: its curve set,
// whose first entry holds the inner and outer angle (degrees) of the cone in which a subject
// moving across the character's view counts as crossing, and the curves of the knowledge
// weight.

#include "engine/data/curve.h"

struct ActionCurveEntry {
    float innerAngle;
    float outerAngle;
    // How long the knowledge weight takes to move (seconds), by the distance to the known
    // position (A) and by how far that position lies from the record's reference (B); the
    // fixed time serves while a tracked actor holds an item.
    Curve weightCurveA{};
    Curve weightCurveB{};
    float weightFixedTime = 0.0f;
};

struct ActionRecord {
    const ActionCurveEntry* curveSet;
    // The amount one use of the action is worth before its factors.
    float baseAmount = 0.0f;
};
