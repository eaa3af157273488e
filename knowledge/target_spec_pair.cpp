/*
 * Moves throw targets from pending to active index by index and hands out the first set one. IsSet
 * decides both steps, so a spec whose entity no longer resolves counts as absent.
 */
#include "knowledge/target_spec_pair.h"

bool TargetSpecPair::IsSet(const TargetSpec& spec) {
    if ((spec.pointFrozen & 0xff) != 0)
        return spec.point.x != kNoPosition.x || spec.point.y != kNoPosition.y ||
               spec.point.z != kNoPosition.z;
    return spec.linkedEntity.IsLive();
}

void TargetSpecPair::Empty(TargetSpec* spec) {
    // Clearing both fields unsets the spec in either mode, while pointFrozen keeps its value.
    spec->linkedEntity = EntityHandle{};
    spec->point = kNoPosition;
}

void TargetSpecPair::Construct(TargetSpecPair* pair) {
    for (TargetSpec* spec : {&pair->pending[0], &pair->pending[1], &pair->active[0], &pair->active[1]}) {
        Task51FAParams::Init(spec);
        Empty(spec);
    }
}

bool TargetSpecPair::GetActive(const TargetSpecPair* pair, TargetSpec* out) {
    for (const TargetSpec& spec : pair->active) {
        if (!IsSet(spec)) continue;
        *out = spec;
        return true;
    }
    return false;
}

uint8_t TargetSpecPair::PromotePending(TargetSpecPair* pair) {
    uint8_t answer = 0;
    for (int32_t i = 0; i < 2; ++i) {
        TargetSpec& pending = pair->pending[i];
        // An unset pending spec leaves its active one alone, so an earlier target stays.
        if (!IsSet(pending)) continue;
        pair->active[i] = pending;
        Empty(&pending);
        if (i == 1) answer = pair->active[1].endFlag;
    }
    return answer;
}
