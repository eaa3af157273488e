#pragma once

// The character's behaviour settings record, named by its behaviourSettings reference: tuning
// that behaviour modules read instead of their own constants when the record exists.

struct BehaviourSettingsRecord {
    // Seconds module 18 waits after it ended before it may give its short task again.
    float secondaryTaskCooldownSeconds = 0.0f;
};
