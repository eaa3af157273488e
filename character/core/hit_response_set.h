#pragma once

// The character's set of hit responses, as the message handler reaches it. The set's entries,
// thresholds and budgets come with the hit-response code; until then the operations act on
// nothing and no response is active.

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
};
