#pragma once

// One hit on one body, end to end: the hit's locations, the damage rules that fit each,
// how each rule would change the body's zones, the filtering down to one anchor region and
// the application of what is left.

#include <cstdint>

#include "targeting/damage/body_zone_table.h"

class HitEventMessage;
class WorldEntity;
struct DebugText;

constexpr int32_t kMaxDamageCandidates = 16;
// The event posted when a hit left an item on a body or cost it a part.
constexpr uint64_t kBodyDamagedEvent = 0xa01fdc414a315dd;

DamageResult* ProcessHitDamage(DamageResult* out, const HitEventMessage* hit, WorldEntity* target);

// The candidates the rules matching at `location` give, written into `out` (at most
// `capacity`); `ruleFlags` gathers the rules' reported flag bits.
int32_t EvaluateHitLocation(DamageCandidate* out, int32_t capacity, uint32_t damageTypes, float distance,
                            float amount, uint32_t bodyBits, WorldEntity* target,
                            const DamageCandidate* location, uint32_t* ruleFlags, DebugText* cursor);

// Whether the rule would change the body; `preview` (passed reset) becomes its zones after.
bool PreviewZoneChange(uint64_t ruleKey, const BodyZoneTable* current, const DamageRule* rule,
                       const HitRegion* region, BodyZoneTable* preview, uint8_t level, uint8_t lightAllowed);

DamageResult* ApplyDamageCandidates(DamageResult* out, const DamageCandidate* candidates, int32_t count,
                                    WorldEntity* target, const HitEventMessage* hit);
