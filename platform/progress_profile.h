#pragma once

// The progress profile: the goals of the progress table by category, with a done byte each.

#include <cstdint>

struct ProgressGoal {
    int32_t category;
    uint8_t done;
};

struct ProgressProfile {
    static constexpr int32_t kCapacity = 64;

    ProgressGoal goals[kCapacity];
    int32_t goalCount;

    static ProgressProfile* Get();
    // The first goal's done byte.
    static bool IsFirstGoalDone(const ProgressProfile* profile);
    // Goals of the category whose done byte is set (categories 2, 3 and 4).
    static int32_t CountDoneGoals(const ProgressProfile* profile, int32_t category);
    static void Reset(ProgressProfile* profile);
};
