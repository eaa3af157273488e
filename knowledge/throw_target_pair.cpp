/*
 * Moves throw targets from two pending places to the two active places of the same index and hands
 * out the first active one that is set. Construct must run first, since it gives all four their
 * empty state.
 */
#include "knowledge/throw_target_pair.h"

bool TargetSpecPair::IsSet(const TargetSpec& target) {
    if ((target.pointFrozen & 0xff) != 0)
        return target.point.x != kNoPosition.x || target.point.y != kNoPosition.y ||
               target.point.z != kNoPosition.z;
    return target.linkedEntity.IsLive();
}

// Clears both the handle and the point, so the target reads as not set in either mode; pointFrozen
// keeps its value.
void TargetSpecPair::Empty(TargetSpec* target) {
    target->linkedEntity = EntityHandle{};
    target->point = kNoPosition;
}

void TargetSpecPair::Construct(TargetSpecPair* pair) {
    for (TargetSpec* target : {&pair->pending[0], &pair->pending[1], &pair->active[0], &pair->active[1]}) {
        Task51FAParams::Init(target);
        Empty(target);
    }
}

bool TargetSpecPair::GetActive(const TargetSpecPair* pair, TargetSpec* out) {
    for (const TargetSpec& target : pair->active) {
        if (!IsSet(target)) continue;
        *out = target;
        return true;
    }
    return false;
}

uint8_t TargetSpecPair::PromotePending(TargetSpecPair* pair) {
    uint8_t answer = 0;
    for (int32_t i = 0; i < 2; ++i) {
        TargetSpec& pending = pair->pending[i];
        // An unset pending target leaves the active one standing, so an active target lasts until
        // a new one replaces it.
        if (!IsSet(pending)) continue;
        pair->active[i] = pending;
        Empty(&pending);
        if (i == 1) answer = pair->active[1].endFlag;
    }
    return answer;
}
