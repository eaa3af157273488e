#pragma once

// The character's set of hit responses, as the message handler reaches it. The set's entries,
// thresholds and budgets come with the hit-response code; until then the operations act on
// nothing and no response is active.

#include <cstdint>

class Character;

class HitResponseSet {
public:
    static void ApplyActiveClass(HitResponseSet* set, Character* character, bool notify) {
        (void)set, (void)character, (void)notify;
    }
    static void ApplyAllWithValue(HitResponseSet* set, Character* character, bool notify) {
        (void)set, (void)character, (void)notify;
    }
    static void ApplySpecialCategory(HitResponseSet* set, Character* character, bool notify) {
        (void)set, (void)character, (void)notify;
    }
    static void ApplyCategoryNotify(HitResponseSet* set, Character* character) { (void)set, (void)character; }
    // Whether some response of the set is active, and the set's level: with no entries none
    // is, and the level is 0.
    static bool IsActive(const HitResponseSet* set) { return set != nullptr && set->entryCount != 0; }
    static int32_t GetLevel(const HitResponseSet* set) { return set != nullptr ? set->level : 0; }

    uint32_t entryCount = 0;
    int32_t level = 0;
};
