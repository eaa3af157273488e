#include "engine/interaction/use_point_claim.h"

#include "engine/interaction/use_data.h"

namespace {

// The use data of the claimed object while it is alive, else null.
UseData* ClaimedData(const UsePointClaim* claim) {
    return Entity::GetUseData(claim->target.Resolve());
}

void Release(UsePointClaim* claim, const WorldEntity* owner) {
    UseData* data = ClaimedData(claim);
    if (data != nullptr && claim->index >= 0 &&
        static_cast<uint32_t>(claim->index) < UseData::kMaxUsePoints) {
        SpinHold hold(&data->claimLock);
        EntityHandle& claimant = data->claimants[claim->index];
        if (claimant.Resolve() == owner) claimant.Clear();
    }
    claim->target.Clear();
    claim->index = -1;
}

// Takes the point for `owner` when it is free or already its own.
bool ClaimPoint(UseData* data, int32_t index, const WorldEntity* owner) {
    SpinHold hold(&data->claimLock);
    EntityHandle& claimant = data->claimants[index];
    const WorldEntity* holder = claimant.Resolve();
    if (holder != nullptr && holder != owner) return false;
    claimant = owner->GetHandle();
    return true;
}

}  // namespace

bool UsePointClaim::TryClaim(UsePointClaim* claim, const WorldEntity* owner, const WorldEntity* target,
                             int32_t index) {
    Release(claim, owner);
    if (index < 0) return false;
    UseData* data = Entity::GetUseData(target);
    const uint32_t count = data != nullptr ? data->pointCount : 0;
    if (static_cast<uint32_t>(index) >= count || static_cast<uint32_t>(index) >= UseData::kMaxUsePoints)
        return false;
    if (!ClaimPoint(data, index, owner)) return false;
    claim->target = target->GetHandle();
    claim->index = index;
    return true;
}

void UsePointClaim::Transfer(UsePointClaim* to, const WorldEntity* owner, UsePointClaim* from) {
    if (to == from) return;
    // The same point held twice stays claimed: only a different one is let go.
    if (to->target != from->target || to->index != from->index) Release(to, owner);
    to->target = from->target;
    to->index = from->index;
    from->target.Clear();
    from->index = -1;
}
