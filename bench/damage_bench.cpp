/*
 * Times one complete hit, sixteen regions with a heavy and a light rule for each, through
 * ProcessHitDamage and then through a peer made of standard containers. DamageBench registers its
 * own members as the region table, match table and rules, attaches a body to the target and fills
 * in the hit message. Those registrations are global and hold addresses inside the bench, so its
 * destructor has to withdraw them. Both benchmarks take their regions from RegionKeys and start
 * each iteration from undamaged zones.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <unordered_map>
#include <vector>

#include "character/class/character.h"
#include "engine/world/world.h"
#include "targeting/damage/body_zone_table.h"
#include "targeting/damage/damage_body.h"
#include "targeting/damage/damage_lookup.h"
#include "targeting/damage/hit_evaluation.h"
#include "targeting/damage/hit_event_message.h"

namespace {

constexpr uint64_t kCutRule = 0xc0;
constexpr uint64_t kWoundRule = 0xc1;
constexpr uint32_t kBlade = 1;
constexpr int32_t kKeys = 16;

// Sixteen region keys of zones, none the lower half of a limb pair.
std::array<uint64_t, kKeys> RegionKeys() {
    const uint64_t lowerOfPairs[4] = {0x8c46982f53f909f2, 0xeb3be360b1d19c4c, 0x52055f4aafe4ebbc,
                                      0xd41ed9b92cd54446};
    std::array<uint64_t, kKeys> keys{};
    int32_t n = 0;
    // Starts at zone 1, so keys of zone 0 are left out. Zero keys are skipped as empty places, and
    // the count is tested again inside because a zone can hold several keys. Places not filled
    // would stay 0.
    for (int32_t zone = 1; zone < BodyZoneTable::kZoneCount && n < kKeys; ++zone) {
        for (uint64_t key : BodyZones::kZoneKeys[zone]) {
            bool lower = false;
            for (uint64_t l : lowerOfPairs) lower = lower || l == key;
            if (key != 0 && !lower && n < kKeys) keys[n++] = key;
        }
    }
    return keys;
}

// A body hit at sixteen regions, each answered by a heavy and a light rule.
struct DamageBench {
    // keys is the first member, so it is filled before the regions are built from it.
    DamageBench() : keys(RegionKeys()) {
        for (int32_t i = 0; i < kKeys; ++i) regions[i] = HitRegion{keys[i], 0, {}, 1, 0, {}};
        NameRegistry::Register(DamageTables::kRegionTables[0], &regionTable);
        NameRegistry::Register(DamageTables::kRuleMatchTable, &matchTable);
        cut.flags = 0;
        // This flag is the only difference between the two rules set here; cut, with flags 0, is
        // the heavy one.
        wound.flags = DamageRule::kLight;
        DamageRules::RegisterForBody(kCutRule, 0, 0, &cut);
        DamageRules::RegisterForBody(kWoundRule, 0, 0, &wound);
        DamageBody::Init(&body);
        body.bodyType = 3;
        body.modelId = 0x3d;
        body.dismember = 1;
        DamageBodies::Attach(&target, &body);
        hit.hitKind = 1;
        hit.weaponData = &blade;
        for (uint64_t key : keys) hit.hitKeys[hit.hitKeyCount++] = key;
        // Kept as the clean copy that each iteration puts back into the body.
        BodyZoneTable::Reset(&fresh);
    }
    // Runs before the members are destroyed, so no registry is left pointing at a dead table or
    // rule.
    ~DamageBench() {
        DamageBodies::Reset();
        DamageRules::Reset();
        NameRegistry::Unregister(DamageTables::kRegionTables[0]);
        NameRegistry::Unregister(DamageTables::kRuleMatchTable);
    }

    std::array<uint64_t, kKeys> keys;
    HitRegion regions[kKeys];
    HitRegionTable regionTable{kKeys, regions};
    DamageKeyList keyList{kKeys, keys.data()};
    uint64_t identities[2] = {kCutRule, kWoundRule};
    // Both entries name the same weapon value and the same key list, so each of the sixteen
    // regions is offered both rules.
    DamageRuleMatchEntry entries[2] = {{kBlade, &keyList, nullptr, 0}, {kBlade, &keyList, nullptr, 0}};
    DamageRuleMatchTable matchTable{2, identities, entries};
    DamageRule cut{};
    DamageRule wound{};
    WeaponData blade{kBlade, 0, 0};
    DamageBody body;
    Character target;
    HitEventMessage hit;
    BodyZoneTable fresh;
};

// Sixteen locations, two rules each, the filter and one application, on an untouched body.
void BM_ProcessHitDamage16Locations(benchmark::State& state) {
    DamageBench bench;
    DamageResult result;
    for (auto _ : state) {
        // Without this reset the damage of one iteration would carry into the next, and only the
        // first would meet an untouched body. The copy is part of the measured time.
        bench.body.zones = bench.fresh;
        benchmark::DoNotOptimize(ProcessHitDamage(&result, &bench.hit, &bench.target));
    }
}
BENCHMARK(BM_ProcessHitDamage16Locations);

// The plain peer: the same hit through standard hash maps of regions and rules, candidates in
// a vector, the first heavy candidate's region applied.
void BM_HitDamagePlainMaps(benchmark::State& state) {
    const std::array<uint64_t, kKeys> keys = RegionKeys();
    std::unordered_map<uint64_t, int32_t> zoneOfRegion;
    for (uint64_t key : keys) zoneOfRegion[key] = BodyZones::ZoneOfKey(key);
    const std::unordered_map<uint64_t, bool> lightRules = {{kCutRule, false}, {kWoundRule, true}};
    struct Candidate {
        uint64_t rule;
        int32_t zone;
        bool light;
    };
    std::vector<Candidate> candidates;
    // Room for 16 regions times 2 rules, so the timed loop never reallocates.
    candidates.reserve(32);
    std::array<uint16_t, BodyZoneTable::kZoneCount> zones{};
    for (auto _ : state) {
        zones.fill(0);
        candidates.clear();
        for (uint64_t key : keys) {
            const auto zone = zoneOfRegion.find(key);
            if (zone == zoneOfRegion.end()) continue;
            for (const auto& [rule, light] : lightRules) {
                // Severity as a number: 1 for light, 2 for heavy. A rule is a candidate only if it
                // would raise the zone's current value.
                const uint16_t next = light ? 1 : 2;
                // The zones stay 0 during this pass, so both rules qualify for each region and the
                // limit of 16 is reached after the first eight regions.
                if (next > zones[zone->second] && candidates.size() < 16)
                    candidates.push_back({rule, zone->second, light});
            }
        }
        // Each region added one heavy and one light candidate, so the first heavy one belongs to
        // keys[0] whichever way the map orders the rules; its zone becomes 2 and the search ends.
        for (const Candidate& candidate : candidates) {
            if (candidate.light) continue;
            zones[candidate.zone] = 2;
            break;
        }
        benchmark::DoNotOptimize(zones.data());
    }
}
BENCHMARK(BM_HitDamagePlainMaps);

}  // namespace

BENCHMARK_MAIN();
