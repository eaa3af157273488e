// The end-of-run line on the characters' per-frame upkeep: how often their tickers stepped,
// how many scanned for nearby objects, and how many list their team mates nearest first.

#include <cstdint>
#include <string>

#include "character/character_fwd.h"
#include "character/core/character_reads.h"
#include "character/pool_walks.h"
#include "engine/core/run_summary.h"
#include "world/world_entity_manager.h"

namespace {

constexpr int32_t kListed = 32;

float SquaredDistance(const Vec4& a, const Vec4& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Whether the character's allies come nearest first (by straight distance) and number `mates`.
bool ListsMatesNearestFirst(Character* c, uint32_t* mates) {
    Character* allies[kListed] = {};
    *mates = NearbyAlliesOf(c, kListed, allies);
    for (uint32_t i = 1; i < *mates; ++i) {
        const Vec4& p = EntityOf(c)->transform.position;
        if (SquaredDistance(EntityOf(allies[i - 1])->transform.position, p) >
            SquaredDistance(EntityOf(allies[i])->transform.position, p))
            return false;
    }
    return *mates > 0;
}

// "960 ticker steps; 8 characters scanned for nearby objects; 8 list 3 team mates nearest first"
std::string DescribeCharacterUpkeep() {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return "";
    uint64_t steps = 0;
    uint64_t scanned = 0;
    uint64_t listing = 0;
    uint32_t mostMates = 0;
    WalkCharacters(manager, &manager->worldLock, [&](Character* c) {
        steps += TickerStepsOf(c);
        if (NearbyScanStampOf(c) != kNeverTime) ++scanned;
        uint32_t mates = 0;
        if (ListsMatesNearestFirst(c, &mates)) ++listing;
        if (mates > mostMates) mostMates = mates;
    });
    return std::to_string(steps) + " ticker steps; " + std::to_string(scanned) +
           " characters scanned for nearby objects; " + std::to_string(listing) + " list up to " +
           std::to_string(mostMates) + " team mates nearest first";
}

const RunSummary::Registration kCharacterUpkeepSummary{"character upkeep", &DescribeCharacterUpkeep};

}  // namespace
