#pragma once

// The notice an entity is posted when an animation request starts or ends: which channel and
// state, the entry it came from and its timing. The entity's record keeps the notices posted.

#include <cstdint>

#include "engine/world/entity.h"

struct AnimState;

// The word a fresh notice carries last but one; the animation sets it once.
extern uint32_t g_animStartNoticeDefaultWord;

struct AnimStartNotice {
    int32_t kind;
    float times[3];
    float rate;
    uint64_t words[3];
    uint32_t defaultWord;
    uint32_t zero;
    // What the notice says: the channel and state, or the entry and its direct key.
    uint32_t channelId;
    uint64_t stateHash;
    uint64_t entryKey;
    uint64_t directKey;

    // Kind 3, times -1.0, rate 1.0, zero words, the default word.
    AnimStartNotice();
    static void Set(AnimStartNotice* notice, uint32_t channelId, uint64_t stateHash);
    static void SetFromEntry(AnimStartNotice* notice, uint64_t entryKey, uint64_t stateHash);
    static void SetFromStateRecord(AnimStartNotice* notice, const AnimState* state);
    // The two timing floats become the first two times.
    static void SetTiming(AnimStartNotice* notice, const float* timing);
};

namespace Entity {
void PostAnimStartNotice(const WorldEntity* entity, const AnimStartNotice& notice);
// How many notices the entity was posted, and the last (false without one).
int32_t CountAnimStartNotices(const WorldEntity* entity);
bool GetLastAnimStartNotice(const WorldEntity* entity, AnimStartNotice* out);
void ForgetAnimStartNotices();
}  // namespace Entity
