#pragma once

// The spawner that makes an entity from one of service 23's templates for an owner.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/template_service.h"

namespace EntitySpawner {

// Makes the template's entity for `owner`, attached at the named point, under `name`; null
// when the spawn fails.
WorldEntity* Spawn(const EntityHandle& owner, const EntityTemplate* entityTemplate, uint64_t attachPoint,
                   const char* name, int32_t flags);

// ---- hit reports ----
// What a spawned character tells the spawner of a hit it took: the cause, the three report
// flags, where on the carrier's grid it landed, how much it dealt and on which surface.
struct HitReport {
    uint64_t cause = 0;
    uint8_t awarded = 0;
    uint8_t responded = 0;  // a hit response answered the hit
    uint8_t downed = 0;     // the character was blocked by it, or the hit says it blocks
    int32_t zero = 0;
    uint8_t exposed = 0;  // a clean hit on an exposed, free character
    int32_t one = 0;
    float cellX = 0.0f;
    float cellY = 0.0f;
    int32_t amount = 0;
    uint64_t surfaceKey = 0;
    uint64_t scriptId = 0;
};

// The spawner keeps its latest reports in a ring, and how many it was given in all.
struct Spawner {
    static constexpr int32_t kReportCapacity = 64;
    HitReport reports[kReportCapacity];
    uint32_t reportCount = 0;
};

// The process-wide spawner; null while it is switched off (tests switch it).
Spawner* Get();
void SetEnabled(bool enabled);
void ReportHit(Spawner* spawner, uint64_t cause, bool awarded, bool responded, bool downed, int32_t zero,
               bool exposed, int32_t one, const float cell[2], int32_t amount, uint64_t surfaceKey,
               uint64_t scriptId);
// The latest report, or null before the first.
const HitReport* LatestReport(const Spawner* spawner);
void Reset();

}  // namespace EntitySpawner
