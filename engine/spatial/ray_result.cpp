/*
 * Sorts a queued ray's answer into reached or stopped; the out handle is written only on false.
 */
#include "engine/spatial/ray_result.h"

bool CheckRayResult(const ProbeQueue* results, uint16_t id, const EntityHandle& subject,
                    EntityHandle* outHit) {
    if (!ProbeQueue::IsBlocked(results, id)) return true;
    EntityHandle hit;
    ProbeQueue::GetHitEntity(results, &hit, id);
    // An unset handle must not match an unset subject.
    if (hit.IsSet() && hit == subject) return true;
    *outHit = hit;
    return false;
}
