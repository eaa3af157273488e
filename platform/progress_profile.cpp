/*
 * Holds one shared progress profile, zeroed on first use, and answers queries from its first
 * goalCount goals.
 */
#include "platform/progress_profile.h"

ProgressProfile* ProgressProfile::Get() {
    static ProgressProfile profile{};
    return &profile;
}

bool ProgressProfile::IsFirstGoalDone(const ProgressProfile* profile) {
    // The count is tested first, so an empty profile answers false.
    return profile->goalCount > 0 && profile->goals[0].done != 0;
}

int32_t ProgressProfile::CountDoneGoals(const ProgressProfile* profile, int32_t category) {
    int32_t count = 0;
    for (int32_t i = 0; i < profile->goalCount; ++i) {
        if (profile->goals[i].category == category && profile->goals[i].done != 0) ++count;
    }
    return count;
}

void ProgressProfile::Reset(ProgressProfile* profile) {
    *profile = ProgressProfile{};
}
