#pragma once

// The record of a character's current action, as the late update reads it: its curve set,
// whose first entry holds the inner and outer angle (degrees) of the cone in which a subject
// moving across the character's view counts as crossing.

struct ActionCurveEntry {
    float innerAngle;
    float outerAngle;
};

struct ActionRecord {
    const ActionCurveEntry* curveSet;
    // The amount one use of the action is worth before its factors.
    float baseAmount = 0.0f;
};
